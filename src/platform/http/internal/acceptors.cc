#include "platform/http/internal/acceptors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform::http::internal {

thread_local WaitNotice* tWaitNotice = nullptr;

namespace {

// How often watch() looks while threads owe replacements, how long it goes on looking once
// none does, and the most threads it starts at one look.
constexpr auto kWatchTick = std::chrono::milliseconds(10);
constexpr int kQuietLooks = 50;
constexpr size_t kMaxBurst = 64;

// The listener whose replacement this thread owes.
thread_local Acceptors* tOwing = nullptr;

uint32_t usableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

Acceptors::Acceptors(Listener listener, std::chrono::milliseconds idleTime)
    : listener_(std::move(listener)), cores_(usableCores()) {
    listener_.setAcceptTimeout(idleTime);
}

Acceptors::Accepted Acceptors::accept() {
    for (;;) {
        auto got = listener_.accept();
        if (got && *got) {
            uint32_t before = state_.fetch_sub(1, std::memory_order_acq_rel);
            left(before);
            accepts_.fetch_add(1, std::memory_order_relaxed);
            uint32_t busy = serving_.fetch_add(1, std::memory_order_relaxed) + 1;
            if (before != 1) return {std::move(*got), false};
            // The last waiting thread took this one: another waits at once while a core is free.
            if (busy <= cores_) return {std::move(*got), enter()};
            owe();
            return {std::move(*got), false};
        }
        if (!got) {
            stop(got.error());
            leave();
            return {};
        }
        // Idle: the thread ends unless no other would be left waiting.
        uint32_t s = state_.load(std::memory_order_relaxed);
        bool ends = false;
        while ((s & kStopped) || s > 1) {
            if (state_.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel)) {
                ends = true;
                break;
            }
        }
        if (ends) {
            left(s);
            return {};
        }
        // The last one waits for the next connection without a time-out, so an idle server
        // does not wake up every idle time; a stop wakes it too.
        listener_.waitPending();
    }
}

void Acceptors::owe() {
    tOwing = this;
    // Wakes watch() only when it sleeps, so no lock is taken per connection.
    if (owed_.fetch_add(1) == 0 && watcherAsleep_.load()) {
        { std::lock_guard lock(mu_); }
        changed_.notify_all();
    }
}

void Acceptors::settle() {
    if (tOwing != this) return;
    tOwing = nullptr;
    owed_.fetch_sub(1, std::memory_order_relaxed);
}

void Acceptors::served() {
    serving_.fetch_sub(1, std::memory_order_relaxed);
    settle();
}

bool Acceptors::waiting() {
    uint32_t busy = serving_.fetch_sub(1, std::memory_order_relaxed) - 1;
    bool owing = tOwing == this;
    settle();
    // No thread accepts: the one this thread owes starts now, or another does while a core is
    // free, so the clients behind this one need not wait for it. Without it, a debt settled
    // here while the other threads are held in handlers would leave none accepting.
    return state_.load(std::memory_order_acquire) == 0 && (owing || busy < cores_) && enter();
}

void Acceptors::woken() { serving_.fetch_add(1, std::memory_order_relaxed); }

size_t Acceptors::watch() {
    std::unique_lock lock(mu_);
    auto stopped = [&] { return (state_.load(std::memory_order_acquire) & kStopped) != 0; };
    int quiet = 0;
    for (;;) {
        if (quiet >= kQuietLooks) {
            // Nothing owed for a while: sleep until a debt arises, so an idle server stays asleep.
            watcherAsleep_.store(true);
            changed_.wait(lock, [&] { return stopped() || owed_.load() > 0; });
            watcherAsleep_.store(false);
            quiet = 0;
            seen_ = accepts_.load(std::memory_order_relaxed);
            started_ = 0;
            burst_ = 1;
        }
        if (changed_.wait_for(lock, kWatchTick, stopped)) return 0;
        uint64_t accepts = accepts_.load(std::memory_order_relaxed);
        uint32_t owed = owed_.load(std::memory_order_relaxed);
        // Held up: threads owe replacements, none waits, and no connection was taken since the
        // last look but by the threads started then.
        bool held = owed > 0 && accepts - seen_ <= started_ && state_.load(std::memory_order_acquire) == 0;
        seen_ = accepts;
        started_ = 0;
        quiet = owed == 0 ? quiet + 1 : 0;
        if (!held) {
            burst_ = 1;
            continue;
        }
        // More each look it stays held up: a flood of slow requests is taken in within a few looks.
        started_ = std::min<size_t>(burst_, owed);
        burst_ = std::min(burst_ * 2, kMaxBurst);
        return started_;
    }
}

bool Acceptors::enter() { return countIn(false); }

bool Acceptors::rejoin() { return countIn(true); }

bool Acceptors::countIn(bool surplusEnds) {
    uint32_t s = state_.load(std::memory_order_relaxed);
    do {
        if (s & kStopped) return false;
        if (surplusEnds && s > 0 && s + serving_.load(std::memory_order_relaxed) > cores_) return false;
    } while (!state_.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel));
    return true;
}

void Acceptors::leave() { left(state_.fetch_sub(1, std::memory_order_acq_rel)); }

void Acceptors::left(uint32_t before) {
    if (before != (kStopped | 1)) return;
    { std::lock_guard lock(mu_); }  // so a wait() between its check and its sleep is not missed
    changed_.notify_all();
}

void Acceptors::stop(const Error& why) {
    {
        std::lock_guard lock(mu_);
        if (state_.load(std::memory_order_relaxed) & kStopped) return;
        failure_ = why;
        state_.fetch_or(kStopped, std::memory_order_acq_rel);
        // Wakes every thread in accept(); later calls fail at once.
        listener_.shutdown();
    }
    changed_.notify_all();
}

Error Acceptors::wait() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return state_.load(std::memory_order_acquire) == kStopped; });
    listener_.close();
    return failure_;
}

}  // namespace platform::http::internal
