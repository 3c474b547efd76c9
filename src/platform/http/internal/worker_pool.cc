#include "platform/http/internal/worker_pool.h"

#include <limits.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/fd.h"

namespace platform::http::internal {

namespace {
// Threads waiting for a task beyond these end at once: a burst's surplus is not kept.
constexpr size_t kMaxWaiting = 128;
// Stacks of joined threads kept, without their pages, for the next threads.
constexpr size_t kSpareStacks = 32;
}  // namespace

struct WorkerPool::Start {
    WorkerPool* pool;
    Stack stack;
    Task task;
};

WorkerPool::WorkerPool(size_t stackSize, std::chrono::milliseconds idleTime)
    : stackSize_(std::max<size_t>(stackSize, PTHREAD_STACK_MIN)), idleTime_(idleTime) {
#if defined(__GLIBC__)
    // Each thread allocates from one of up to eight arenas per core, and an arena gives
    // nothing back until 128 KiB past its last use are free, then keeps a pad of 128 KiB:
    // after a burst of connections that is megabytes held for good. With a lower threshold
    // and no pad an arena shrinks to nearly what is in use when its threads end.
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_TOP_PAD, 0);
        ::mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    });
#endif
}

WorkerPool::~WorkerPool() {
    wait();
    for (const Stack& s : spare_) ::munmap(s.base, s.size);
}

WorkerPool::Stack WorkerPool::takeStack() {
    {
        std::lock_guard lock(mu_);
        if (!spare_.empty()) {
            Stack s = spare_.back();
            spare_.pop_back();
            return s;
        }
    }
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t size = (stackSize_ + page - 1) / page * page + page;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) return {};
    // The stack grows down: an overflow hits the guard page instead of other memory.
    ::mprotect(p, page, PROT_NONE);
    return Stack{static_cast<char*>(p), size};
}

bool WorkerPool::run(Task task) {
    std::unique_lock lock(mu_);
    if (stopping_) return false;
    if (!waiters_.empty()) {
        Waiter* w = waiters_.back();
        waiters_.pop_back();
        w->task = std::move(task);
        w->cv.notify_one();
        return true;
    }
    ++threads_;
    if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    lock.unlock();
    Stack stack = takeStack();
    int rc = ENOMEM;
    if (stack.base) {
        auto start = std::make_unique<Start>(Start{this, stack, std::move(task)});
        size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, stack.base + page, stack.size - page);
        pthread_t tid;
        rc = pthread_create(&tid, &attr, threadMain, start.get());
        pthread_attr_destroy(&attr);
        if (rc == 0) {
            start.release();
            return true;
        }
        ::munmap(stack.base, stack.size);
    }
    std::fprintf(stderr, "http: cannot start a connection thread: %s\n", errnoText(rc).c_str());
    lock.lock();
    --threads_;
    ended_.notify_all();
    return false;
}

void* WorkerPool::threadMain(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    WorkerPool* pool = start->pool;
    Stack stack = start->stack;
    Task task = std::move(start->task);
    start.reset();
    pool->work(stack, std::move(task));
    return nullptr;
}

void WorkerPool::work(Stack stack, Task task) {
    for (;;) {
        task();
        task = nullptr;  // what the task held goes before the wait
        std::unique_lock lock(mu_);
        auto following = next(lock);
        if (following) {
            task = std::move(*following);
            continue;
        }
        --threads_;
        unjoined_.push_back(Thread{pthread_self(), stack});
        ended_.notify_all();
        return;
    }
}

std::optional<WorkerPool::Task> WorkerPool::next(std::unique_lock<std::mutex>& lock) {
    if (stopping_ || waiters_.size() >= kMaxWaiting) return std::nullopt;
    Waiter self;
    waiters_.push_back(&self);
    self.cv.wait_for(lock, idleTime_, [&] { return stopping_ || self.task; });
    // Handed a task, the thread was taken off the list; otherwise it takes itself off.
    if (!self.task) std::erase(waiters_, &self);
    return std::move(self.task);
}

void WorkerPool::reap() {
    std::unique_lock lock(mu_);
    for (;;) {
        ended_.wait(lock, [&] { return !unjoined_.empty() || (stopping_ && threads_ == 0); });
        if (unjoined_.empty()) return;
        std::vector<Thread> ended;
        ended.swap(unjoined_);
        lock.unlock();
        for (const Thread& t : ended) pthread_join(t.id, nullptr);
        lock.lock();
        size_t keep = std::min(ended.size(), kSpareStacks - spare_.size());
        bool idle = threads_ == 0;
        lock.unlock();
        // A kept stack's pages go back until the next thread uses it; the rest go whole.
        std::vector<Stack> kept;
        for (size_t i = 0; i < ended.size(); ++i) {
            const Stack& s = ended[i].stack;
            if (i < keep) {
                ::madvise(s.base, s.size, MADV_DONTNEED);
                kept.push_back(s);
            } else {
                ::munmap(s.base, s.size);
            }
        }
        lock.lock();
        spare_.insert(spare_.end(), kept.begin(), kept.end());
        lock.unlock();
#if defined(__GLIBC__)
        // A burst is over: give back what its threads freed into the allocator's arenas.
        if (idle) ::malloc_trim(0);
#endif
        lock.lock();
    }
}

void WorkerPool::stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    for (Waiter* w : waiters_) w->cv.notify_one();
    ended_.notify_all();
}

void WorkerPool::wait() {
    stop();
    // The joining thread ends once every thread has ended and is joined.
    if (reaper_.joinable()) reaper_.join();
}

}  // namespace platform::http::internal
