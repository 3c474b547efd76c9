/*
 * Matches arriving connections to waiting dials by id, under one mutex and one condition variable.
 * A dial calls regist first, then either wait or forget, and these two erase the item. Meanwhile
 * deliver may fill it, or the sweeper thread may mark it closed. An item's el points into expiry_
 * only while closed is false.
 */
#include "dhns/conn_bus.h"

namespace dhns {

ConnBus::ConnBus(BusTiming timing, const platform::Context& stop) : timing_(timing), stop_(stop) {
    // Taking the lock keeps the wake-up from falling between a waiter's check and its sleep, where
    // it would be lost.
    stopHook_ = stop_.onCancel([this] {
        std::lock_guard lock(mu_);
        cv_.notify_all();
    });
    sweeper_ = std::thread([this] { sweep(); });
}

ConnBus::~ConnBus() {
    {
        std::lock_guard lock(mu_);
        closing_ = true;
    }
    cv_.notify_all();
    sweeper_.join();
    stopHook_.release();
}

bool ConnBus::regist(const std::string& id) {
    std::lock_guard lock(mu_);
    if (items_.contains(id)) return false;
    // Appended and timed under one lock, so the list stays ordered by age, which lets sweep stop
    // at the first young entry.
    expiry_.push_back(id);
    items_.emplace(id, Item{.lastTime = platform::SteadyClock::now(), .el = std::prev(expiry_.end())});
    return true;
}

platform::Result<platform::http::ConnPtr> ConnBus::wait(const std::string& id, const platform::Context& ctx) {
    platform::CancelHook hook = ctx.onCancel([this] {
        std::lock_guard lock(mu_);
        cv_.notify_all();
    });
    platform::http::ConnPtr conn;
    platform::Error err;
    {
        std::unique_lock lock(mu_);
        auto it = items_.find(id);
        if (it == items_.end()) return platform::fail("unexpected EOF");
        cv_.wait(lock, [&] { return it->second.conn || it->second.closed || ctx.done() || stop_.done(); });
        // A connection already handed over wins, even if the context, the stop or the expiry came
        // too.
        conn = std::move(it->second.conn);
        if (!conn) err = ctx.done() && !stop_.done() ? ctx.err() : platform::Error("unexpected EOF");
        // sweep has already unlinked an expired id, so its iterator must not be used again.
        if (!it->second.closed) expiry_.erase(it->second.el);
        items_.erase(it);
    }
    // Done without mu_, which the callback itself takes.
    hook.release();
    if (!conn) return platform::fail(err);
    return conn;
}

void ConnBus::forget(const std::string& id) {
    std::lock_guard lock(mu_);
    auto it = items_.find(id);
    if (it == items_.end()) return;
    if (!it->second.closed) expiry_.erase(it->second.el);
    items_.erase(it);
}

void ConnBus::deliver(const std::string& id, platform::http::ConnPtr conn) {
    {
        std::lock_guard lock(mu_);
        auto it = items_.find(id);
        // A second arrival for the same id also falls through and is closed.
        if (it != items_.end() && !it->second.closed && !it->second.conn && !stop_.done()) {
            it->second.conn = std::move(conn);
            cv_.notify_all();
            return;
        }
    }
    conn->close();
}

size_t ConnBus::pending() const {
    std::lock_guard lock(mu_);
    return expiry_.size();
}

void ConnBus::sweep() {
    std::unique_lock lock(mu_);
    while (!closing_ && !stop_.done()) {
        cv_.wait_for(lock, timing_.tick);
        // With the defaults an unanswered id goes after 10 to about 15 seconds; a notify only
        // makes the next sweep earlier.
        const auto cutoff = platform::SteadyClock::now() - timing_.expiry;
        while (!expiry_.empty()) {
            Item& item = items_.at(expiry_.front());
            if (item.lastTime >= cutoff) break;
            item.closed = true;
            expiry_.pop_front();
        }
        cv_.notify_all();
    }
}

}  // namespace dhns
