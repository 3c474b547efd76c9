#include "platform/context.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace detail {

struct ContextState : std::enable_shared_from_this<ContextState> {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
    Error reason;
    std::optional<SteadyClock::time_point> deadline;
    std::map<uint64_t, std::function<void()>> callbacks;
    uint64_t nextId = 1;
    uint64_t running = 0;    // the callback being called now, 0 when none
    std::thread::id runner;  // the thread that calls them
    bool cancellable = true;
    std::shared_ptr<ContextState> parent;  // keeps the chain alive for the child's lifetime
    CancelHook parentHook;

    // Callbacks run one at a time, each taken out under the lock, so a hook released before
    // its turn is never called; `running` lets a release wait out the one in progress.
    void end(const Error& why) {
        std::unique_lock lock(mu);
        if (ended) return;
        ended = true;
        reason = why;
        cv.notify_all();
        runner = std::this_thread::get_id();
        while (!callbacks.empty()) {
            auto first = callbacks.begin();
            running = first->first;
            auto callback = std::move(first->second);
            callbacks.erase(first);
            lock.unlock();
            callback();
            callback = nullptr;  // what it captured goes before a waiting release returns
            lock.lock();
            running = 0;
            cv.notify_all();
        }
        lock.unlock();
        parentHook.release();  // the parent need not remember an ended child
    }

    // Unregisters a callback; when it is running on another thread, waits until it returns, so
    // what it touches may go once this returns. A callback that releases a hook (its own, or
    // one of the same context) runs on the thread that would wait, so that case returns at once.
    void remove(uint64_t id) {
        std::unique_lock lock(mu);
        if (callbacks.erase(id)) return;
        if (runner == std::this_thread::get_id()) return;
        cv.wait(lock, [&] { return running != id; });
    }
};

namespace {

// One thread for all deadlines, started by the first deadline; it only ends contexts.
class DeadlineTimer {
public:
    static DeadlineTimer& instance() {
        static DeadlineTimer timer;
        return timer;
    }
    void add(SteadyClock::time_point when, std::weak_ptr<ContextState> state) {
        std::lock_guard lock(mu_);
        queue_.emplace(when, std::move(state));
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        cv_.notify_one();
    }
    ~DeadlineTimer() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void loop() {
        std::unique_lock lock(mu_);
        while (!stop_) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = queue_.begin();
            if (SteadyClock::now() < first->first) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            auto state = first->second.lock();
            queue_.erase(first);
            if (!state) continue;
            lock.unlock();
            state->end(deadlineExceeded());
            lock.lock();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::multimap<SteadyClock::time_point, std::weak_ptr<ContextState>> queue_;
    std::thread thread_;
    bool stop_ = false;
};

std::shared_ptr<ContextState> makeChild(const std::shared_ptr<ContextState>& parent) {
    auto child = std::make_shared<ContextState>();
    child->parent = parent;
    child->deadline = parent->deadline;
    if (parent->cancellable) {
        std::weak_ptr<ContextState> weak = child;
        std::unique_lock lock(parent->mu);
        if (parent->ended) {
            Error why = parent->reason;
            lock.unlock();
            child->end(why);
        } else {
            uint64_t id = parent->nextId++;
            parent->callbacks.emplace(id, [weak, parent = parent.get()] {
                if (auto c = weak.lock()) c->end(parent->reason);
            });
            child->parentHook = CancelHook(parent, id);
        }
    }
    return child;
}

CancelFunc cancelOf(const std::shared_ptr<ContextState>& state) {
    std::weak_ptr<ContextState> weak = state;
    return [weak] {
        if (auto s = weak.lock()) s->end(contextCanceled());
    };
}

}  // namespace
}  // namespace detail

CancelHook& CancelHook::operator=(CancelHook&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancelHook::release() {
    if (auto s = state_.lock()) s->remove(id_);
    state_.reset();
    id_ = 0;
}

const Error& contextCanceled() {
    static const Error e("context canceled");
    return e;
}

const Error& deadlineExceeded() {
    static const Error e("context deadline exceeded");
    return e;
}

Context Context::background() {
    static const auto root = [] {
        auto s = std::make_shared<detail::ContextState>();
        s->cancellable = false;
        return s;
    }();
    return Context(root);
}

bool Context::done() const {
    std::lock_guard lock(state_->mu);
    return state_->ended;
}

Error Context::err() const {
    std::lock_guard lock(state_->mu);
    return state_->reason;
}

std::optional<SteadyClock::time_point> Context::deadline() const { return state_->deadline; }

bool Context::waitFor(SteadyClock::duration timeout) const {
    std::unique_lock lock(state_->mu);
    return state_->cv.wait_for(lock, timeout, [&] { return state_->ended; });
}

void Context::wait() const {
    std::unique_lock lock(state_->mu);
    state_->cv.wait(lock, [&] { return state_->ended; });
}

CancelHook Context::onCancel(std::function<void()> callback) const {
    std::unique_lock lock(state_->mu);
    if (state_->ended) {
        lock.unlock();
        callback();
        return {};
    }
    if (!state_->cancellable) return {};
    uint64_t id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return CancelHook(state_, id);
}

std::pair<Context, CancelFunc> withCancel(const Context& parent) {
    auto child = detail::makeChild(parent.state_);
    return {Context(child), detail::cancelOf(child)};
}

std::pair<Context, CancelFunc> withDeadline(const Context& parent, SteadyClock::time_point when) {
    auto child = detail::makeChild(parent.state_);
    if (!child->deadline || when < *child->deadline) {
        child->deadline = when;
        if (when <= SteadyClock::now())
            child->end(deadlineExceeded());
        else
            detail::DeadlineTimer::instance().add(when, child);
    }
    return {Context(child), detail::cancelOf(child)};
}

std::pair<Context, CancelFunc> withTimeout(const Context& parent, SteadyClock::duration timeout) {
    return withDeadline(parent, SteadyClock::now() + timeout);
}

}  // namespace platform
