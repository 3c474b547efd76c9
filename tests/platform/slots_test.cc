/*
 * Checks Slots as a counter of holders: acquire waits for a free slot or for the end of its
 * context, and says which by true or false; release gives one back.
 */
#include "platform/slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::Context;

TEST(Slots, AWaiterGetsTheSlotWhenItIsReleased) {
    platform::Slots slots(1);
    ASSERT_TRUE(slots.acquire(Context::background()));
    std::atomic<bool> got{false};
    auto waiter = std::async(std::launch::async, [&] {
        bool taken = slots.acquire(Context::background());
        got = true;
        return taken;
    });
    // The timeout is the wanted result: the waiter must still be blocked after 50ms, as the main
    // thread holds the one slot.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout) << "both held the one slot";
    EXPECT_FALSE(got.load());
    slots.release();
    EXPECT_TRUE(waiter.get());
    slots.release();
}

TEST(Slots, AWaitEndsWithItsContextAndTakesNothing) {
    platform::Slots slots(1);
    ASSERT_TRUE(slots.acquire(Context::background()));
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 20ms);
    // Nobody releases here, so the deadline of 20ms is what ends the wait.
    EXPECT_FALSE(slots.acquire(ctx));
    EXPECT_TRUE(ctx.err().is(platform::deadlineExceeded()));
    cancel();
    slots.release();
    // The slot the ended wait did not take is free for the next one.
    auto [ended, stop] = platform::withCancel(Context::background());
    stop();
    EXPECT_FALSE(slots.acquire(ended)) << "an ended context takes no slot, even a free one";
    EXPECT_TRUE(slots.acquire(Context::background()));
    slots.release();
}

TEST(Slots, CountBoundsTheHolders) {
    platform::Slots slots(2);
    EXPECT_TRUE(slots.acquire(Context::background()));
    EXPECT_TRUE(slots.acquire(Context::background()));
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 10ms);
    EXPECT_FALSE(slots.acquire(ctx));
    cancel();
    {
        // hold takes over a slot already counted and acquires none. Its end brings the holders
        // from two to one, which leaves room for the acquire below.
        platform::SlotHold hold(slots);  // gives one back when it goes
    }
    EXPECT_TRUE(slots.acquire(Context::background()));
}

}  // namespace
