// The server's connection threads: one per running task, each with a small stack. A thread
// that finishes a task waits a short while for the next one, as starting a thread costs more
// than serving a small request; the thread that waited least is handed the next task, so
// after a burst the surplus ends. One more thread joins the ended ones as they end, and the
// pool owns the stacks, so an ended thread's memory goes back at once instead of lingering
// in the C library's cache of stacks.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::http::internal {

class WorkerPool {
public:
    using Task = std::function<void()>;

    // `idleTime`: how long a thread without a task stays for the next one.
    WorkerPool(size_t stackSize, std::chrono::milliseconds idleTime);
    // Waits for every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `task` on a waiting thread or a new one; false (and `task` dropped) when no thread
    // could be started.
    bool run(Task task);
    // Ends waiting threads at once and refuses new tasks; running ones go on.
    void stop();
    // Stops, and returns when every thread has ended.
    void wait();

private:
    // A thread's stack: the mapping with its guard page at the bottom.
    struct Stack {
        char* base = nullptr;
        size_t size = 0;
    };
    struct Thread {
        pthread_t id;
        Stack stack;
    };
    struct Start;
    // A thread waiting for its next task.
    struct Waiter {
        std::condition_variable cv;
        std::optional<Task> task;
    };
    static void* threadMain(void* arg);
    void work(Stack stack, Task task);
    // Under mu_: the next task for this thread, or nothing when it should end.
    std::optional<Task> next(std::unique_lock<std::mutex>& lock);
    Stack takeStack();
    // The joining thread: joins ended threads, then keeps their stacks for the next threads
    // (pages given back) or unmaps them; ends once the pool has stopped and every thread ended.
    void reap();

    const size_t stackSize_;
    const std::chrono::milliseconds idleTime_;
    std::mutex mu_;
    std::condition_variable ended_;  // a thread ended
    std::vector<Waiter*> waiters_;   // the latest to wait last
    size_t threads_ = 0;
    bool stopping_ = false;
    std::vector<Thread> unjoined_;  // threads that ended
    std::vector<Stack> spare_;      // stacks of joined threads, without pages
    std::thread reaper_;            // started with the first thread
};

}  // namespace platform::http::internal
