/*
 * Checks the helpers that run a list of shell commands through bash and report output and failure.
 * Some tests start a real bash to pin exit codes, time limits and cancellation; others put a
 * FakeExecutor in place and inspect the argv and input that would have been used. A limit of 0
 * means none, other values are seconds.
 */
#include "utils/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/eventually.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;

TEST(BatchRunners, RunBashAndReport) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        std::string out;
        std::string error;
    };
    // Several commands reach one bash as a script on its standard input. Variables and directory
    // therefore carry over, the last command decides the exit status, and cat swallows the "echo
    // b" line after it.
    const Case cases[] = {
        {"one command", {"echo 'x  y'"}, "x  y\n", ""},
        {"exit status", {"echo partial; exit 3"}, "partial\n", "exit status 3"},
        {"only the last line counts", {"false", "true"}, "", ""},
        {"last line fails", {"true", "exit 4"}, "", "exit status 4"},
        {"variables carry over", {"A=1", "echo $A"}, "1\n", ""},
        {"directory carries over", {"cd /", "pwd"}, "/\n", ""},
        {"a line reading stdin takes the rest of the script", {"echo a", "cat", "echo b"}, "a\necho b\n", ""},
        {"stderr is not output", {"echo out; echo err >&2"}, "out\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [out, err] = utils::BatchOutput(Context::background(), c.commands, 0);
        // Output is checked on failing rows too: what was printed before the failure is returned
        // beside the error.
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err.message(), c.error);
        EXPECT_EQ(utils::BatchRun(Context::background(), c.commands, 5).message(), c.error);
    }
}

TEST(BatchRunners, EmptyListStartsNothing) {
    testsupport::FakeExecutor fake;  // no rules: any start fails the test
    EXPECT_EQ(utils::BatchRun(Context::background(), {}, 0).message(), "empty commands");
    EXPECT_EQ(utils::BatchOutput(Context::background(), {}, 1).second.message(), "empty commands");
    EXPECT_EQ(std::get<2>(utils::BatchOutErr(Context::background(), {}, 0)).message(), "empty commands");
    EXPECT_TRUE(fake.calls().empty());
}

TEST(BatchRunners, OneCommandIsBashDashCSeveralAreAScript) {
    testsupport::FakeExecutor fake;
    // Matches every command and answers with a default result, so no process is started.
    fake.on([](const platform::exec::Command&) { return true; }, {});
    ASSERT_FALSE(utils::BatchRun(Context::background(), {"echo one"}, 0));
    ASSERT_FALSE(utils::BatchRun(Context::background(), {"a", "", "b c"}, 0));
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"bash", "-c", "echo one"}));
    EXPECT_EQ(calls[0].input, "");
    EXPECT_EQ(calls[1].argv, (std::vector<std::string>{"bash"}));
    // Each command gets its own line feed, even the empty one, which becomes a blank line.
    EXPECT_EQ(calls[1].input, "a\n\nb c\n");
}

TEST(BatchRunners, OutErrTrimsOnlyLineFeedsOfOutput) {
    auto [out, err, error] = utils::BatchOutErr(
        Context::background(), {R"(printf '\n\n  a\n\nb \n\n')", R"(printf ' e1 \n\n' >&2)", "exit 2"}, 0);
    // The commands print "\n\n  a\n\nb \n\n" in total. Line feeds go from both ends only, so the
    // inner ones and the spaces stay; stderr is returned unchanged.
    EXPECT_EQ(out, "  a\n\nb ");
    EXPECT_EQ(err, " e1 \n\n");
    EXPECT_EQ(error.message(), "exit status 2");

    auto [onlyFeeds, noErr, ok] = utils::BatchOutErr(Context::background(), {"printf '\\n\\n'"}, 0);
    EXPECT_EQ(onlyFeeds, "");
    EXPECT_EQ(noErr, "");
    EXPECT_FALSE(ok);
}

TEST(BatchRunners, TimeOutKillsTheShell) {
    auto start = platform::SteadyClock::now();
    platform::Error err = utils::BatchRun(Context::background(), {"sleep 60"}, 1);
    auto took = platform::SteadyClock::now() - start;
    EXPECT_EQ(err.message(), "signal: killed");
    // The lower bound leaves some slack below the one-second limit. The upper one is well under
    // the 60 seconds of sleep, so passing it proves the shell was killed.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 30s);
}

TEST(BatchRunners, CallerContextEndsTheRun) {
    auto [ended, cancelEnded] = platform::withCancel(Context::background());
    cancelEnded();
    platform::Error before = utils::BatchRun(ended, {"echo never"}, 0);
    // A context that has already ended yields its own error, not the "signal: killed" of a run
    // that was cut short.
    EXPECT_TRUE(before.is(platform::contextCanceled())) << before.message();

    // Cancelled once the run has started, with no time limit of its own.
    testsupport::FixtureTree tmp;
    const std::string started = tmp.path("/started");
    auto [ctx, cancel] = platform::withCancel(Context::background());
    // Waits for the file made by the script's first line, so the cancel hits a running shell and
    // not one still to be started.
    std::thread canceller([&, cancel = cancel] {
        EXPECT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(started); }));
        cancel();
    });
    auto start = platform::SteadyClock::now();
    auto [out, during] = utils::BatchOutput(ctx, {": >" + started, "sleep 60"}, 0);
    // The thread uses locals of this test by reference and must end before they do.
    canceller.join();
    EXPECT_EQ(during.message(), "signal: killed");
    EXPECT_LT(platform::SteadyClock::now() - start, 30s);
}

}  // namespace
