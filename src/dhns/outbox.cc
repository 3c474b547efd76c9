#include "dhns/outbox.h"

namespace dhns {

// Wakes the outbox's waiters when `ctx` ends. Made before the lock is taken and gone after it
// is let go: the hook takes the lock, and its release waits for a running hook.
class Outbox::Waker {
public:
    Waker(Outbox& box, const platform::Context& ctx)
        : hook_(ctx.onCancel([&box] {
              std::lock_guard lock(box.mu_);
              box.cv_.notify_all();
          })) {}
    ~Waker() { hook_.release(); }

private:
    platform::CancelHook hook_;
};

bool Outbox::post(Message m, const platform::Context& ctx) {
    Waker waker(*this, ctx);
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return messages_.size() < kSlots || ctx.done(); });
    if (messages_.size() >= kSlots) return false;
    messages_.push_back(std::move(m));
    cv_.notify_all();
    return true;
}

bool Outbox::owePong(const platform::Context& ctx) {
    Waker waker(*this, ctx);
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !pong_ || ctx.done(); });
    if (pong_) return false;
    pong_ = true;
    cv_.notify_all();
    return true;
}

std::optional<Outbox::Next> Outbox::next(const platform::Context& ctx) {
    Waker waker(*this, ctx);
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return pong_ || !messages_.empty() || ctx.done(); });
    if (ctx.done()) return std::nullopt;
    cv_.notify_all();
    if (pong_) {
        pong_ = false;
        return Next{};
    }
    Next next{std::move(messages_.front())};
    messages_.pop_front();
    return next;
}

}  // namespace dhns
