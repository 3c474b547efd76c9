/*
 * Runs real programs and shell commands through platform::exec::run and checks what comes back:
 * collected stdout and stderr, and an error whose text tells an exit status, a signal or a failed
 * start. The context goes in beside the command, and ending it kills a running process or prevents
 * the start. The last tests deal with pipes: a descendant that keeps one open, data larger than a
 * pipe holds, and input that nobody reads.
 */
#include "platform/exec/exec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/eventually.h"
#include "support/fixture_tree.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using platform::exec::Command;

struct Case {
    const char* name;
    Command cmd;
    std::string out;
    std::string err;
    std::string error;
};

TEST(Exec, RunsAndReports) {
    Command merged = Command::bash("echo out; echo err >&2; echo out2");
    merged.mergeOutput = true;
    Command stdinCat = Command::args({"cat"});
    stdinCat.input = "line one\nline two";
    const Case cases[] = {
        {"argv", Command::args({"printf", "%s|", "a b", "c"}), "a b|c|", "", ""},
        {"exit status", Command::bash("echo partial; exit 3"), "partial\n", "", "exit status 3"},
        {"stderr apart", Command::bash("echo out; echo err >&2"), "out\n", "err\n", ""},
        {"merged", merged, "out\nerr\nout2\n", "", ""},
        {"stdin", stdinCat, "line one\nline two", "", ""},
        {"script on stdin keeps variables", Command::bashScript("A=1\necho $A\n"), "1\n", "", ""},
        {"killed by signal", Command::bash("kill -TERM $$"), "", "", "signal: terminated"},
        {"not found", Command::args({"no-such-tool-xyz"}), "", "",
         "exec: \"no-such-tool-xyz\": executable file not found in $PATH"},
        {"not executable", Command::args({"/dev/null"}), "", "", "fork/exec /dev/null: permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = platform::exec::run(Context::background(), c.cmd);
        // Output is checked for failed commands too: "echo partial; exit 3" gives both "partial\n"
        // and exit status 3.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.error.message(), c.error);
    }
}

TEST(Exec, ExitErrorCarriesStatus) {
    auto r = platform::exec::run(Context::background(), Command::bash("exit 7"));
    auto* exit = r.error.as<platform::exec::ExitError>();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->status(), 7);
}

TEST(Exec, DeadlineKillsTheProcess) {
    auto [ctx, cancel] = platform::withTimeout(Context::background(), 1s);
    auto start = platform::SteadyClock::now();
    auto r = platform::exec::run(ctx, Command::bash("sleep 60"));
    auto took = platform::SteadyClock::now() - start;
    EXPECT_EQ(r.error.message(), "signal: killed");
    // The lower bound shows that the command ran until the 1 s deadline, with 100 ms of slack; the
    // upper one is well short of the 60 s sleep.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 30s);
    cancel();
}

TEST(Exec, CancelKillsTheProcess) {
    testsupport::FixtureTree tmp;
    const std::string started = tmp.path("/started");
    auto [ctx, cancel] = platform::withCancel(Context::background());
    // Cancelled once the command runs: before, it would not be started at all.
    std::thread canceller([&, cancel = cancel] {
        EXPECT_TRUE(testsupport::eventually([&] { return std::filesystem::exists(started); }));
        cancel();
    });
    // Creating the file tells the canceller that the command runs; exec then puts sleep in the
    // shell's place, so the kill reaches it directly.
    auto r = platform::exec::run(ctx, Command::bash(": >" + started + "; exec sleep 60"));
    canceller.join();
    EXPECT_EQ(r.error.message(), "signal: killed");
}

TEST(Exec, EndedContextStartsNothing) {
    auto [ctx, cancel] = platform::withCancel(Context::background());
    cancel();
    auto r = platform::exec::run(ctx, Command::bash("echo started"));
    EXPECT_TRUE(r.error.is(platform::contextCanceled()));
    EXPECT_EQ(r.out, "");
}

TEST(Exec, BackgroundChildHoldingThePipeDoesNotHoldTheCaller) {
    auto start = platform::SteadyClock::now();
    // The background sleep inherits stdout, so waiting for end of file on the pipe would take 60 s
    // although the shell has exited.
    auto r = platform::exec::run(Context::background(), Command::bash("sleep 60 & echo hi"));
    EXPECT_LT(platform::SteadyClock::now() - start, 30s);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.out, "hi\n");
}

TEST(Exec, LargeInputAndOutputDoNotDeadlock) {
    Command cmd = Command::args({"cat"});
    // 4 MiB is more than a pipe buffers: if all input were written before any output was read, cat
    // and the caller would block on each other.
    cmd.input.assign(4 << 20, 'x');
    auto r = platform::exec::run(Context::background(), cmd);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.out.size(), cmd.input.size());
}

TEST(Exec, ProcessThatIgnoresItsInputStillEnds) {
    Command cmd = Command::bash("exit 0");
    // The shell exits without reading this 1 MiB, so the writer can meet a closed pipe; that must
    // not count as a failure.
    cmd.input.assign(1 << 20, 'x');
    auto r = platform::exec::run(Context::background(), cmd);
    EXPECT_FALSE(r.error);
}

}  // namespace
