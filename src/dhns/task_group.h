// Threads owned by one object: each runs a task to its end; the group waits for all of them
// when it goes, and joins finished ones as new ones start.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace dhns {

class TaskGroup {
public:
    TaskGroup() = default;
    // Waits for every task, also one that a task starts meanwhile; whatever ends them (a stop,
    // closed connections) comes first.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(std::function<void()> task);

private:
    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mu_;
    std::list<Task> tasks_;
};

}  // namespace dhns
