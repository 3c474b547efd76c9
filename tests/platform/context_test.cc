#include "platform/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;

TEST(Context, BackgroundNeverEnds) {
    auto bg = Context::background();
    EXPECT_FALSE(bg.done());
    EXPECT_FALSE(bg.err());
    EXPECT_FALSE(bg.waitFor(1ms));
    EXPECT_FALSE(bg.deadline());
}

TEST(Context, CancelReachesChildrenAndCallbacks) {
    auto [parent, cancel] = platform::withCancel(Context::background());
    auto [child, childCancel] = platform::withCancel(parent);
    std::atomic<int> calls{0};
    auto hook = child.onCancel([&] { ++calls; });
    EXPECT_FALSE(child.done());
    cancel();
    cancel();  // a second cancel changes nothing
    EXPECT_TRUE(child.done());
    EXPECT_TRUE(child.err().is(platform::contextCanceled()));
    EXPECT_EQ(calls.load(), 1);
    // A callback added after the end runs at once.
    auto late = child.onCancel([&] { ++calls; });
    EXPECT_EQ(calls.load(), 2);
    childCancel();
}

TEST(Context, ChildCancelLeavesParentRunning) {
    auto [parent, cancel] = platform::withCancel(Context::background());
    auto [child, childCancel] = platform::withCancel(parent);
    childCancel();
    EXPECT_TRUE(child.done());
    EXPECT_FALSE(parent.done());
    cancel();
}

TEST(Context, ReleasedHookIsNotCalled) {
    auto [ctx, cancel] = platform::withCancel(Context::background());
    bool called = false;
    {
        auto hook = ctx.onCancel([&] { called = true; });
    }
    cancel();
    EXPECT_FALSE(called);
}

// What a callback touches may go as soon as its hook is released: the executor closes the
// descriptor its callback writes to, the HTTP client's callback reaches a stack object.
TEST(Context, ReleaseWaitsForCallbackRunningOnAnotherThread) {
    auto [ctx, cancel] = platform::withCancel(Context::background());
    std::promise<void> started;
    std::atomic<bool> finished{false};
    auto hook = ctx.onCancel([&] {
        started.set_value();
        std::this_thread::sleep_for(50ms);
        finished = true;
    });
    std::thread canceller(cancel);
    started.get_future().wait();
    hook.release();
    EXPECT_TRUE(finished);
    canceller.join();
}

// On the cancelling thread nothing may wait for the callback in progress: it would wait for itself.
TEST(Context, ReleaseOnCancellingThreadReturnsAtOnce) {
    auto [ctx, cancel] = platform::withCancel(Context::background());
    std::optional<platform::CancelHook> own, other;
    std::vector<std::string> calls;
    own = ctx.onCancel([&] {
        calls.push_back("own");
        own.reset();    // its own hook
        other.reset();  // a hook whose turn has not come: it is never called
    });
    other = ctx.onCancel([&] { calls.push_back("other"); });
    cancel();
    EXPECT_EQ(calls, std::vector<std::string>{"own"});
}

// A child's own cancel and its parent's race to end it: the child's unhooking from its
// parent must neither deadlock nor run a callback twice.
TEST(Context, ParentAndChildCancelledTogether) {
    for (int i = 0; i < 200; ++i) {
        auto [parent, cancelParent] = platform::withCancel(Context::background());
        auto [child, cancelChild] = platform::withCancel(parent);
        std::atomic<int> calls{0};
        auto hook = child.onCancel([&] { ++calls; });
        std::thread other(cancelParent);
        cancelChild();
        other.join();
        ASSERT_EQ(calls.load(), 1);
    }
}

TEST(Context, DeadlineEndsContextAndWakesWaiters) {
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 50ms);
    auto [child, childCancel] = platform::withCancel(ctx);
    ASSERT_TRUE(child.deadline());
    auto start = platform::SteadyClock::now();
    EXPECT_TRUE(child.waitFor(testsupport::kEventually));
    EXPECT_LT(platform::SteadyClock::now() - start, testsupport::kEventually / 2);
    EXPECT_TRUE(child.err().is(platform::deadlineExceeded()));
    cancel();
    childCancel();
}

TEST(Context, ChildKeepsEarlierParentDeadline) {
    auto [parent, cancel] = platform::withTimeout(Context::background(), 1s);
    auto [child, childCancel] = platform::withTimeout(parent, 1h);
    EXPECT_EQ(child.deadline(), parent.deadline());
    auto [ended, endedCancel] = platform::withTimeout(parent, -1s);
    EXPECT_TRUE(ended.done());
    cancel();
    childCancel();
    endedCancel();
}

TEST(Context, ChildOfEndedParentStartsEnded) {
    auto [parent, cancel] = platform::withCancel(Context::background());
    cancel();
    auto [child, childCancel] = platform::withCancel(parent);
    EXPECT_TRUE(child.done());
    childCancel();
}

}  // namespace
