#include "platform/http/internal/acceptors.h"

namespace platform::http::internal {

Acceptors::Acceptors(Listener listener, std::chrono::milliseconds idleTime) : listener_(std::move(listener)) {
    listener_.setAcceptTimeout(idleTime);
}

Acceptors::Accepted Acceptors::accept() {
    for (;;) {
        auto got = listener_.accept();
        if (got && *got) {
            uint32_t before = state_.fetch_sub(1, std::memory_order_acq_rel);
            left(before);
            // The last waiting thread took this one: another must wait before it is served.
            return {std::move(*got), before == 1 && enter()};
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

bool Acceptors::enter() {
    uint32_t s = state_.load(std::memory_order_relaxed);
    do {
        if (s & kStopped) return false;
    } while (!state_.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel));
    return true;
}

void Acceptors::leave() { left(state_.fetch_sub(1, std::memory_order_acq_rel)); }

void Acceptors::left(uint32_t before) {
    if (before != (kStopped | 1)) return;
    { std::lock_guard lock(mu_); }  // so a wait() between its check and its sleep is not missed
    stopped_.notify_all();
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
    stopped_.notify_all();
}

Error Acceptors::wait() {
    std::unique_lock lock(mu_);
    stopped_.wait(lock, [&] { return state_.load(std::memory_order_acquire) == kStopped; });
    listener_.close();
    return failure_;
}

}  // namespace platform::http::internal
