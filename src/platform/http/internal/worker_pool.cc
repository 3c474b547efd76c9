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
// Stacks of joined threads kept, without their pages, for the next threads.
constexpr size_t kSpareStacks = 32;
}  // namespace

struct WorkerPool::Start {
    WorkerPool* pool;
    Stack stack;
    Task task;
};

WorkerPool::WorkerPool(size_t stackSize, std::chrono::milliseconds quietTime)
    : stackSize_(std::max<size_t>(stackSize, PTHREAD_STACK_MIN)), quietTime_(quietTime) {}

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
    {
        std::lock_guard lock(mu_);
        if (stopping_) return false;
        ++threads_;
        if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
    }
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
    std::lock_guard lock(mu_);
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
    task();
    task = nullptr;  // what the task held goes before the thread counts as ended
    std::lock_guard lock(pool->mu_);
    --pool->threads_;
    pool->unjoined_.push_back(Thread{pthread_self(), stack});
    pool->ended_.notify_all();
    return nullptr;
}

void WorkerPool::reap() {
    std::unique_lock lock(mu_);
    auto more = [&] { return !unjoined_.empty() || (stopping_ && threads_ == 0); };
    bool freed = false;  // threads ended since the allocator last gave memory back
    for (;;) {
        if (!freed) {
            ended_.wait(lock, more);
        } else if (!ended_.wait_for(lock, quietTime_, more)) {
            // No thread ended for a while, so a burst is over: give back what its threads
            // freed into the allocator's arenas.
            lock.unlock();
#if defined(__GLIBC__)
            ::malloc_trim(0);
#endif
            lock.lock();
            freed = false;
            continue;
        }
        if (unjoined_.empty()) return;
        std::vector<Thread> ended;
        ended.swap(unjoined_);
        lock.unlock();
        for (const Thread& t : ended) pthread_join(t.id, nullptr);
        release(ended);
        lock.lock();
        freed = true;
    }
}

void WorkerPool::release(const std::vector<Thread>& ended) {
    size_t keep;
    {
        std::lock_guard lock(mu_);
        keep = std::min(ended.size(), kSpareStacks - spare_.size());
    }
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
    std::lock_guard lock(mu_);
    spare_.insert(spare_.end(), kept.begin(), kept.end());
}

void WorkerPool::stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    ended_.notify_all();
}

void WorkerPool::wait() {
    stop();
    // The joining thread ends once every thread has ended and is joined.
    if (reaper_.joinable()) reaper_.join();
}

}  // namespace platform::http::internal
