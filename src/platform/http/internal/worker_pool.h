// The server's connection threads: each runs one task with a small stack and ends. The pool
// owns the stacks, and one more thread joins the ended threads as they end, so an ended
// thread's memory goes back at once instead of lingering in the C library's cache of stacks.
// Threads that should outlive one connection (those accepting on a listener) make their task
// a loop.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::http::internal {

class WorkerPool {
public:
    using Task = std::function<void()>;

    // `quietTime`: how long no thread must end before the allocator is asked to give back what
    // ended threads freed.
    WorkerPool(size_t stackSize, std::chrono::milliseconds quietTime);
    // Waits for every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `task` on a new thread; false (and `task` dropped) when stopped or when no thread
    // could be started.
    bool run(Task task);
    // Refuses new tasks; running ones go on.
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
    static void* threadMain(void* arg);
    Stack takeStack();
    // The joining thread: joins ended threads, then keeps their stacks for the next threads
    // (pages given back) or unmaps them; ends once the pool has stopped and every thread ended.
    void reap();
    // Gives back the stacks of joined threads: a few kept without their pages, the rest unmapped.
    void release(const std::vector<Thread>& ended);

    const size_t stackSize_;
    const std::chrono::milliseconds quietTime_;
    std::mutex mu_;
    std::condition_variable ended_;  // a thread ended
    size_t threads_ = 0;
    bool stopping_ = false;
    std::vector<Thread> unjoined_;  // threads that ended
    std::vector<Stack> spare_;      // stacks of joined threads, without pages
    std::thread reaper_;            // started with the first thread
};

}  // namespace platform::http::internal
