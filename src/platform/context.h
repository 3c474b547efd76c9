// Cancellation and deadlines carried from parent to child, as Go's context.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/error.h"

namespace platform {

using SteadyClock = std::chrono::steady_clock;

namespace detail {
struct ContextState;
}

// Unregisters a cancel callback when it goes; move-only. Once release returns, the callback
// will not run and is not running, so what it touches may go; when it is running on another
// thread, release waits for it (so never release while holding a lock the callback takes).
// On the cancelling thread itself (a callback releasing a hook) release never waits.
class CancelHook {
public:
    CancelHook() = default;
    CancelHook(std::weak_ptr<detail::ContextState> state, uint64_t id) : state_(std::move(state)), id_(id) {}
    CancelHook(CancelHook&& other) noexcept { *this = std::move(other); }
    CancelHook& operator=(CancelHook&& other) noexcept;
    CancelHook(const CancelHook&) = delete;
    CancelHook& operator=(const CancelHook&) = delete;
    ~CancelHook() { release(); }
    void release();

private:
    std::weak_ptr<detail::ContextState> state_;
    uint64_t id_ = 0;
};

class Context {
public:
    // Never cancelled, no deadline.
    static Context background();

    bool done() const;
    // Nil while running; then contextCanceled() or deadlineExceeded().
    Error err() const;
    std::optional<SteadyClock::time_point> deadline() const;
    // Blocks until the context ends or `timeout` passes; true when it ended.
    bool waitFor(SteadyClock::duration timeout) const;
    void wait() const;
    // Runs `callback` once when the context ends: at once (on this thread) when it already has.
    // The callback must not block; it runs on the cancelling thread.
    [[nodiscard]] CancelHook onCancel(std::function<void()> callback) const;

private:
    friend std::pair<Context, std::function<void()>> withCancel(const Context&);
    friend std::pair<Context, std::function<void()>> withDeadline(const Context&, SteadyClock::time_point);
    explicit Context(std::shared_ptr<detail::ContextState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::ContextState> state_;
};

using CancelFunc = std::function<void()>;

// A child that ends with its parent or when the returned function is called.
std::pair<Context, CancelFunc> withCancel(const Context& parent);
// A child that also ends at `when` (the earlier of it and the parent's deadline).
std::pair<Context, CancelFunc> withDeadline(const Context& parent, SteadyClock::time_point when);
std::pair<Context, CancelFunc> withTimeout(const Context& parent, SteadyClock::duration timeout);

// The two reasons a context ends; compare with Error::is.
const Error& contextCanceled();
const Error& deadlineExceeded();

}  // namespace platform
