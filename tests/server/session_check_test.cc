// The gate's questions to the session store: one per session id at a time, shared by every
// request for it, and only a few at once.
#include "server/session_check.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "support/eventually.h"
#include "support/fake_executor.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using testsupport::eventually;
using testsupport::kEventually;

// Wakes a store's waits when the question's context ends; the lock makes sure a waiter is
// either before its check or asleep.
platform::CancelHook wakeOnCancel(const Context& ctx, std::mutex& mu, std::condition_variable& cv) {
    return ctx.onCancel([&mu, &cv] {
        { std::lock_guard lock(mu); }
        cv.notify_all();
    });
}

// A session store whose answers wait until the test opens it; every id it is asked about is live.
class HeldStore {
public:
    bool operator()(const Context& ctx, const std::string& sid) {
        platform::CancelHook hook = wakeOnCancel(ctx, mu_, cv_);
        std::unique_lock lock(mu_);
        asked_.push_back(sid);
        maxRunning_ = std::max(maxRunning_, ++running_);
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_ || ctx.done(); });
        --running_;
        if (ctx.done()) ++stopped_;
        cv_.notify_all();
        return !ctx.done();
    }
    void open() {
        std::lock_guard lock(mu_);
        open_ = true;
        cv_.notify_all();
    }
    // Waits until `pred` holds for the store's state.
    bool until(const std::function<bool(const HeldStore&)>& pred) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, kEventually, [&] { return pred(*this); });
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(mu_);
        return asked_;
    }
    int maxRunning() {
        std::lock_guard lock(mu_);
        return maxRunning_;
    }

    int running_ = 0;
    int stopped_ = 0;  // questions whose context ended while held

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
    int maxRunning_ = 0;
    std::vector<std::string> asked_;
};

std::string sid(int n) { return fmt::format("{:032x}", n + 1); }

struct Waiter {
    explicit Waiter(server::SessionCheck& check, std::string id, Context ctx = Context::background())
        : thread([&check, id = std::move(id), ctx, this] { live = check.live(ctx, id); }) {}
    ~Waiter() {
        if (thread.joinable()) thread.join();
    }
    bool result() {
        thread.join();
        return live;
    }
    bool live = false;
    std::thread thread;
};

TEST(SessionCheck, RequestsForOneIdShareOneQuestion) {
    for (auto cacheFor : {0ms, 2000ms}) {
        SCOPED_TRACE(cacheFor.count());
        HeldStore store;
        server::SessionCheck check(cacheFor, std::chrono::steady_clock::now, std::ref(store));
        std::vector<std::unique_ptr<Waiter>> waiters;
        for (int i = 0; i < 8; ++i) waiters.push_back(std::make_unique<Waiter>(check, sid(0)));
        ASSERT_TRUE(eventually([&] { return check.waiting() == 8; }));
        store.open();
        for (auto& w : waiters) EXPECT_TRUE(w->result());
        EXPECT_EQ(store.asked(), std::vector<std::string>{sid(0)});
        EXPECT_EQ(check.waiting(), 0u);
    }
}

TEST(SessionCheck, ARequestThatEndsStopsWaiting) {
    HeldStore store;
    server::SessionCheck check(0ms, std::chrono::steady_clock::now, std::ref(store));

    // One of two leaves: the question goes on for the other.
    auto [gone, leave] = platform::withCancel(Context::background());
    Waiter leaving(check, sid(0), gone);
    Waiter staying(check, sid(0));
    ASSERT_TRUE(eventually([&] { return check.waiting() == 2; }));
    leave();
    EXPECT_FALSE(leaving.result());
    EXPECT_EQ(check.waiting(), 1u);
    EXPECT_TRUE(store.until([](const HeldStore& s) { return s.running_ == 1 && s.stopped_ == 0; }));

    // The last one leaves: nobody wants the answer, so the question stops.
    auto [alone, leaveToo] = platform::withCancel(Context::background());
    Waiter other(check, sid(1), alone);
    ASSERT_TRUE(store.until([](const HeldStore& s) { return s.running_ == 2; }));
    leaveToo();
    EXPECT_FALSE(other.result());
    EXPECT_TRUE(store.until([](const HeldStore& s) { return s.stopped_ == 1; }));

    store.open();
    EXPECT_TRUE(staying.result());
    // A request that has already ended is not admitted, and asks nothing.
    EXPECT_FALSE(check.live(gone, sid(2)));
    EXPECT_EQ(store.asked(), (std::vector<std::string>{sid(0), sid(1)}));
}

TEST(SessionCheck, OnlyAFewQuestionsRunAtOnce) {
    HeldStore store;
    // Cached for long enough that the checks below find every confirmation fresh.
    server::SessionCheck check(kEventually, std::chrono::steady_clock::now, std::ref(store));
    std::vector<std::unique_ptr<Waiter>> waiters;
    for (int i = 0; i < 10; ++i) waiters.push_back(std::make_unique<Waiter>(check, sid(i)));
    ASSERT_TRUE(eventually([&] { return check.waiting() == 10; }));
    ASSERT_TRUE(store.until([](const HeldStore& s) { return s.running_ == 4; }));
    EXPECT_EQ(store.asked().size(), server::SessionCheck::kMaxAsking);
    store.open();
    for (auto& w : waiters) EXPECT_TRUE(w->result());
    EXPECT_EQ(store.asked().size(), 10u);
    EXPECT_EQ(store.maxRunning(), 4);
    // Each confirmation is now cached.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(check.live(Context::background(), sid(i)));
    EXPECT_EQ(store.asked().size(), 10u);
}

// A session store that answers at once from a list of live ids, and counts its questions.
class ListStore {
public:
    explicit ListStore(std::set<std::string> live) : live_(std::move(live)) {}
    bool operator()(const Context&, const std::string& sid) {
        std::lock_guard lock(mu_);
        ++asked_;
        cv_.notify_all();
        return live_.contains(sid);
    }
    void logout(const std::string& sid) {
        std::lock_guard lock(mu_);
        live_.erase(sid);
    }
    int asked() {
        std::lock_guard lock(mu_);
        return asked_;
    }
    // Waits until `n` questions were asked.
    bool askedReaches(int n) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, kEventually, [&] { return asked_ >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::set<std::string> live_;
    int asked_ = 0;
};

// A session in heavy use is asked about again before its confirmation runs out, in the
// background; one in light use only when it has run out. Either way no confirmation is
// trusted longer than the cache time after it was asked for.
TEST(SessionCheck, ABusySessionIsAskedAgainBeforeItsConfirmationRunsOut) {
    std::atomic<int> ms{0};
    auto clock = [&ms] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load()); };
    const auto bg = Context::background();
    const std::string busy = sid(0), light = sid(1);
    ListStore store({busy, light});
    server::SessionCheck check(2000ms, clock, std::ref(store));

    EXPECT_TRUE(check.live(bg, busy));
    EXPECT_TRUE(check.live(bg, light));
    ms = 100;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(check.live(bg, busy));
    EXPECT_TRUE(check.live(bg, light));
    EXPECT_EQ(store.asked(), 2);  // busy, but far from running out

    ms = 1600;
    EXPECT_TRUE(check.live(bg, busy));
    EXPECT_TRUE(check.live(bg, light));
    ASSERT_TRUE(store.askedReaches(3));  // the busy one, in the background
    // Past the first confirmation: the busy session stands on the second one (or waits for
    // it), the light one asks now.
    ms = 2000;
    EXPECT_TRUE(check.live(bg, busy));
    EXPECT_TRUE(check.live(bg, light));
    EXPECT_EQ(store.asked(), 4);
    ms = 3599;
    EXPECT_TRUE(check.live(bg, busy));
    EXPECT_EQ(store.asked(), 4);
    ms = 3600;
    EXPECT_TRUE(check.live(bg, busy));
    EXPECT_EQ(store.asked(), 5);

    // A logout that the early question sees ends the trust before the cache time is over.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(check.live(bg, busy));
    store.logout(busy);
    ms = 5100;
    EXPECT_TRUE(check.live(bg, busy));
    ASSERT_TRUE(store.askedReaches(6));
    EXPECT_TRUE(eventually([&] { return !check.live(bg, busy); }));
}

// A session store whose questions each wait for a turn the test gives; it records the order
// in which ids were asked about.
class TurnStore {
public:
    explicit TurnStore(std::set<std::string> live) : live_(std::move(live)) {}
    bool operator()(const Context& ctx, const std::string& sid) {
        platform::CancelHook hook = wakeOnCancel(ctx, mu_, cv_);
        std::unique_lock lock(mu_);
        asked_.push_back(sid);
        ++running_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return turns_ > 0 || ctx.done(); });
        if (!ctx.done()) --turns_;
        --running_;
        cv_.notify_all();
        return !ctx.done() && live_.contains(sid);
    }
    void allow(int turns) {
        std::lock_guard lock(mu_);
        turns_ += turns;
        cv_.notify_all();
    }
    // Waits until `pred` holds for the questions asked so far and those running.
    bool until(const std::function<bool(const std::vector<std::string>& asked, int running)>& pred) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, kEventually, [&] { return pred(asked_, running_); });
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(mu_);
        return asked_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::set<std::string> live_;
    std::vector<std::string> asked_;
    int running_ = 0;
    int turns_ = 0;
};

// Made-up ids fill every question and the queue behind them; a session confirmed before
// whose confirmation ran out is asked about as soon as a question ends, not after the flood.
TEST(SessionCheck, AKnownSessionIsAskedAheadOfAFloodOfUnknownIds) {
    for (auto cacheFor : {0ms, 2000ms}) {
        SCOPED_TRACE(cacheFor.count());
        std::atomic<int> ms{0};
        auto clock = [&ms] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load()); };
        const std::string user = sid(0);
        TurnStore store({user});
        server::SessionCheck check(cacheFor, clock, std::ref(store));
        {
            Waiter first(check, user);
            store.allow(1);
            ASSERT_TRUE(first.result());
        }
        ms = 2000;  // the confirmation has run out

        std::vector<std::unique_ptr<Waiter>> flood;
        for (int i = 1; i <= 12; ++i) flood.push_back(std::make_unique<Waiter>(check, sid(i)));
        ASSERT_TRUE(eventually([&] { return check.waiting() == 12; }));
        ASSERT_TRUE(store.until([](const auto&, int running) { return running == 4; }));
        EXPECT_EQ(check.sizes().queued, 8u);
        Waiter again(check, user);
        ASSERT_TRUE(eventually([&] { return check.waiting() == 13; }));

        store.allow(1);  // one question of the flood ends; the next one asked is the user's
        ASSERT_TRUE(store.until([](const auto& asked, int) { return asked.size() == 6; }));
        EXPECT_EQ(store.asked()[5], user);
        store.allow(100);
        EXPECT_TRUE(again.result());
        for (auto& w : flood) EXPECT_FALSE(w->result());
        EXPECT_EQ(store.asked().size(), 14u);
        EXPECT_EQ(check.sizes().queued, 0u);
    }
}

// An id the store called gone is refused without asking again until the window has passed;
// a session that logs out is one such id.
TEST(SessionCheck, AGoneIdIsNotAskedAgainWithinTheWindow) {
    for (auto cacheFor : {0ms, 2000ms}) {
        SCOPED_TRACE(cacheFor.count());
        std::atomic<int> ms{0};
        auto clock = [&ms] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load()); };
        const auto bg = Context::background();
        const std::string made = sid(0), user = sid(1);
        ListStore store({user});
        server::SessionCheck check(cacheFor, clock, std::ref(store));
        const int window = std::chrono::milliseconds(server::SessionCheck::kGoneFor).count();

        EXPECT_FALSE(check.live(bg, made));
        ms = window - 1;
        EXPECT_FALSE(check.live(bg, made));
        EXPECT_EQ(store.asked(), 1);
        ms = window;
        EXPECT_FALSE(check.live(bg, made));
        EXPECT_EQ(store.asked(), 2);

        EXPECT_TRUE(check.live(bg, user));
        store.logout(user);
        ms += 2000;  // past any confirmation
        EXPECT_FALSE(check.live(bg, user));
        ms += window - 1;
        EXPECT_FALSE(check.live(bg, user));
        EXPECT_EQ(store.asked(), 4);
    }
}

// Whatever a flood of distinct ids does, the tables stay within their bounds: ids called
// gone, sessions confirmed before, and questions whose requests left.
TEST(SessionCheck, TablesStayBoundedUnderAFloodOfDistinctIds) {
    using server::SessionCheck;
    const auto bg = Context::background();
    std::set<std::string> live;
    for (size_t i = 0; i < SessionCheck::kMaxKnown * 2; ++i) live.insert(sid(static_cast<int>(i)));
    ListStore store(live);
    SessionCheck check(2000ms, std::chrono::steady_clock::now, std::ref(store));
    for (const auto& id : live) EXPECT_TRUE(check.live(bg, id));
    EXPECT_EQ(check.sizes().known, SessionCheck::kMaxKnown);
    const int made = static_cast<int>(SessionCheck::kMaxGone * 3);
    for (int i = 0; i < made; ++i) {
        EXPECT_FALSE(check.live(bg, sid(1'000'000 + i)));
        ASSERT_LE(check.sizes().gone, SessionCheck::kMaxGone);
    }

    // Requests that give up before their turn leave nothing queued.
    HeldStore held;
    SessionCheck stalled(0ms, std::chrono::steady_clock::now, std::ref(held));
    std::vector<platform::CancelFunc> leave;
    std::vector<std::unique_ptr<Waiter>> waiters;
    for (int i = 0; i < 40; ++i) {
        auto [ctx, cancel] = platform::withCancel(bg);
        leave.push_back(cancel);
        waiters.push_back(std::make_unique<Waiter>(stalled, sid(i), ctx));
    }
    ASSERT_TRUE(eventually([&] { return stalled.waiting() == 40; }));
    EXPECT_EQ(stalled.sizes().queued, 36u);
    for (auto& cancel : leave) cancel();
    for (auto& w : waiters) EXPECT_FALSE(w->result());
    EXPECT_EQ(stalled.sizes().queued, 0u);
    EXPECT_EQ(stalled.sizes().gone, 0u);  // a question nobody waited for says nothing of its id
}

// Through the real question (`ubus call session get`): a slow answer is asked for once.
TEST(SessionCheck, ASlowSessionStoreIsAskedOnce) {
    const std::string kLive = "0123456789abcdef0123456789abcdef";
    testsupport::FakeExecutor fake;
    std::promise<void> answer;
    fake.onArgs({"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + kLive + "\"}"},
                {.out = R"({"values":{"token":"5a1e"}})", .until = answer.get_future().share()});
    server::SessionCheck check(2000ms);
    std::vector<std::unique_ptr<Waiter>> waiters;
    for (int i = 0; i < 8; ++i) waiters.push_back(std::make_unique<Waiter>(check, kLive));
    ASSERT_TRUE(eventually([&] { return check.waiting() == 8; }));
    answer.set_value();
    for (auto& w : waiters) EXPECT_TRUE(w->result());
    EXPECT_EQ(fake.calls().size(), 1u);
}

}  // namespace
