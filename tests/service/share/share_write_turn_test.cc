// Sharing writes count the sections of their kind and write after the last one: a second
// write waits for the first to finish, reads the count afresh, and gives up waiting when
// its own request ends.
#include "service/share/share_write_turn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "service/share/share_users.h"
#include "share_machine.h"
#include "support/background.h"
#include "support/eventually.h"

namespace {

using namespace sharetest;
using namespace std::chrono_literals;

TEST(ShareWriteTurn, WritesOneAtATime) {
    Router router;
    std::atomic<int> batches{0};
    // The first batch "commits" its user (so the next count sees it) and then runs until the
    // test has seen what a second write does meanwhile.
    std::promise<void> firstEnds;
    router.fake.on(
        [&](const platform::exec::Command& c) {
            if (testsupport::scriptOf(c).find("add corvisk user") == std::string::npos) return false;
            if (batches++ == 0)
                router.tree.write("/etc/config/corvisk",
                                  std::string(kCorvisk) + "\nconfig user\n\toption username 'carol'\n");
            return batches == 1;
        },
        Reply{.until = firstEnds.get_future().share()});
    router.answerTheRest();

    auto first = std::async(std::launch::async, [] {
        Body body(R"({"userName":"carol","password":"pw"})");
        return reply(service::ShareUserCreate(kBg, body));
    });
    ASSERT_TRUE(testsupport::eventually([&] { return batches > 0; }));

    // A request that ends while the first holds the turn runs nothing.
    auto [brief, cancel] = platform::withTimeout(kBg, 30ms);
    Body impatient(R"({"userName":"dave","password":"pw"})");
    EXPECT_EQ(reply(service::ShareUserCreate(brief, impatient)), "error: context deadline exceeded");
    cancel();
    EXPECT_EQ(batches, 1);
    firstEnds.set_value();

    // One that waits counts after the first one's user.
    Body patient(R"({"userName":"erin","password":"pw"})");
    EXPECT_EQ(reply(service::ShareUserCreate(kBg, patient)), "ok");
    EXPECT_EQ(first.get(), "ok");
    auto ran = router.batches();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].at(1), "set corvisk.@user[3]=user");
    EXPECT_EQ(ran[1].at(1), "set corvisk.@user[4]=user") << "both wrote into the same section";
}

}  // namespace
