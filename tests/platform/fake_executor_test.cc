/*
 * Checks the fake executor, which answers commands from prepared rules and starts no process. It
 * is not passed to platform::exec::run; constructing it is enough for run to use it, so it must
 * exist before the command and stay alive until that ends. Calls are recorded for later
 * inspection, and a command that no rule matches fails the running test.
 */
#include "support/fake_executor.h"

#include "platform/context.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using platform::Context;
using platform::exec::Command;
using testsupport::FakeExecutor;
using testsupport::Reply;

TEST(FakeExecutor, AnswersFromRulesAndRecords) {
    FakeExecutor fake;
    // Reply lists stdout, stderr, exit status and then a delay, so {"", "oops", 1} turns into the
    // error "exit status 1".
    fake.onArgs({"ubus", "list"}, Reply{"network\n"})
        .onScript("uci commit dhcp", Reply{"", "oops", 1})
        .onScript("A=1\necho $A\n", Reply{"1\n"});
    auto a = platform::exec::run(Context::background(), Command::args({"ubus", "list"}));
    EXPECT_EQ(a.out, "network\n");
    auto b = platform::exec::run(Context::background(), Command::bash("uci commit dhcp"));
    EXPECT_EQ(b.error.message(), "exit status 1");
    EXPECT_EQ(b.err, "oops");
    auto c = platform::exec::run(Context::background(), Command::bashScript("A=1\necho $A\n"));
    EXPECT_EQ(c.out, "1\n");
    ASSERT_EQ(fake.calls().size(), 3u);
    EXPECT_EQ(fake.calls()[2].input, "A=1\necho $A\n");
    // Shell scripts alone are listed, in call order, whether made by bash() or bashScript(); the
    // ubus call is absent.
    EXPECT_EQ(fake.scripts(), (std::vector<std::string>{"uci commit dhcp", "A=1\necho $A\n"}));
}

TEST(FakeExecutor, CommandWithoutRuleFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            FakeExecutor fake;
            platform::exec::run(Context::background(), Command::args({"reboot"}));
        },
        "command without a rule: reboot");
}

TEST(FakeExecutor, DelayEndsWithTheContext) {
    using namespace std::chrono_literals;
    FakeExecutor fake;
    fake.onScript("sleep 60", Reply{"", "", 0, 60s});
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 50ms);
    auto begin = platform::SteadyClock::now();
    auto r = platform::exec::run(ctx, Command::bash("sleep 60"));
    // A slow machine (or ThreadSanitizer) may reach the deadline before the command starts,
    // which ends it with the context's error instead of the kill; either way it ends with the context.
    EXPECT_THAT(r.error.message(), testing::AnyOf("signal: killed", "context deadline exceeded"));
    EXPECT_LT(platform::SteadyClock::now() - begin, 30s);
    cancel();
}

}  // namespace
