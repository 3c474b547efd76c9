// A clock that a test moves by hand: every wait blocks until the test passes it, so the
// controller's 3, 15, 2 and 1 s waits take no time and their order can be asserted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

#include "service/dhns/dhns_clock.h"
#include "support/eventually.h"

namespace dhnstest {

class ManualClock : public service::DhnsClock {
public:
    bool sleep(const platform::Context& ctx, std::chrono::milliseconds d) override {
        std::list<Sleeper>::iterator me;
        {
            std::lock_guard lock(mu_);
            me = pending_.insert(pending_.end(), Sleeper{d, now_ + d});
            requested_.push_back(d);
            cv_.notify_all();
        }
        auto hook = ctx.onCancel([this] {
            std::lock_guard lock(mu_);
            cv_.notify_all();
        });
        {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [&] { return now_ >= me->deadline || ctx.done(); });
            pending_.erase(me);
            cv_.notify_all();
        }
        hook.release();
        return !ctx.done();
    }

    // Waits until a wait of `d` is pending, then moves the clock to its end, which also ends
    // every wait due by then. False when none came within the shared limit of real time.
    [[nodiscard]] bool pass(std::chrono::milliseconds d) {
        std::unique_lock lock(mu_);
        auto it = awaitPending(lock, d);
        if (it == pending_.end()) return false;
        now_ = it->deadline;
        cv_.notify_all();
        return true;
    }
    // Waits until a wait of `d` is pending (or the shared limit of real time has passed),
    // leaving the clock.
    [[nodiscard]] bool pending(std::chrono::milliseconds d) {
        std::unique_lock lock(mu_);
        return awaitPending(lock, d) != pending_.end();
    }

    // The waits asked for so far, in order.
    std::vector<std::chrono::milliseconds> requested() const {
        std::lock_guard lock(mu_);
        return requested_;
    }
    std::chrono::milliseconds now() const {
        std::lock_guard lock(mu_);
        return now_;
    }

private:
    struct Sleeper {
        std::chrono::milliseconds length;
        std::chrono::milliseconds deadline;
    };

    // A wait of `d` not yet due (one due is on its way out and is not passed twice), or end().
    std::list<Sleeper>::iterator awaitPending(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds d) {
        auto find = [&] {
            return std::find_if(pending_.begin(), pending_.end(),
                                [&](const Sleeper& s) { return s.length == d && s.deadline > now_; });
        };
        cv_.wait_for(lock, testsupport::kEventually, [&] { return find() != pending_.end(); });
        return find();
    }

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::chrono::milliseconds now_{0};
    std::list<Sleeper> pending_;
    std::vector<std::chrono::milliseconds> requested_;
};

}  // namespace dhnstest
