// The terminal's menu and prompt fed from a pipe, and once through a pseudo-terminal, where
// the input is switched to raw mode only while they wait.
#include "platform/term/tty_terminal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <sstream>

#include "support/eventually.h"
#include "support/pty_process.h"

namespace {

using platform::term::TtyTerminal;
using testing::HasSubstr;

// What a terminal sends for the up and down arrows in its normal mode.
const std::string kUp = "\x1b[A", kDown = "\x1b[B";

// A pipe holding `keys`, closed behind them: the end of input follows.
platform::UniqueFd keysPipe(const std::string& keys) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // Nobody reads yet, so the keys have to fit the pipe's buffer or this write would block.
    EXPECT_EQ(::write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(fds[1]);
    return platform::UniqueFd(fds[0]);
}

// Takes digits and dots and no more, so "2" passes too. Empty text is refused; a default Error
// means accepted.
platform::Error ipv4Only(std::string_view entry) {
    return entry.find_first_not_of("0123456789.") == std::string_view::npos && !entry.empty()
               ? platform::Error()
               : platform::Error("IP Invalid");
}

TEST(TtyTerminal, SelectionMenu) {
    const std::vector<std::string> items{"0\u3001Show", "1\u3001Change", "q\u3001QUIT"};
    struct Case {
        const char* name;
        std::string keys;
        std::string result;  // the item, or the error text
    };
    // Moves do not wrap round: up, down, up, up goes 0, 1, 0, 0. In the row with other keys
    // "\x1bOB" and "\x1b[1;2B" each move down once, while "x" and the right arrow do nothing,
    // which ends at the third item. Input that ends before Enter counts as Ctrl-D.
    const Case cases[] = {
        {"Enter takes the first", "\r", "0\u3001Show"},
        {"down twice", kDown + kDown + "\n", "q\u3001QUIT"},
        {"down stops at the last", kDown + kDown + kDown + kDown + "\r", "q\u3001QUIT"},
        {"up stops at the first", kUp + kDown + kUp + kUp + "\r", "0\u3001Show"},
        {"application cursor keys and other keys",
         "\x1bOB"
         "x\x1b[C"
         "\x1b[1;2B"
         "\r",
         "q\u3001QUIT"},
        {"Ctrl-C", kDown + "\x03", "^C"},
        {"Ctrl-D", "\x04", "^D"},
        {"input ends", kDown, "^D"},
        {"input ends inside a sequence", "\x1b[", "^D"},
    };
    for (const auto& c : cases) {
        auto in = keysPipe(c.keys);
        std::ostringstream out;
        TtyTerminal term(in.get(), out);
        auto got = term.select("Console", items);
        // The item and the error text share one field, so "^C" is compared like a choice.
        EXPECT_EQ(got ? *got : got.error().message(), c.result) << c.name;
        EXPECT_THAT(out.str(), testing::StartsWith("Console:\n")) << c.name;
        if (got) {
            EXPECT_THAT(out.str(), testing::EndsWith("Console: " + c.result + "\n")) << c.name;
        }
    }
}

TEST(TtyTerminal, PromptKeepsRefusedEntriesOpen) {
    struct Case {
        const char* name;
        std::string keys;
        std::string result;
        bool refusalShown;
    };
    // Literals are split after \x7f because a hex escape takes in the digits behind it: "\x7f1"
    // would be one character. In the row with é, which is two bytes, the first Backspace takes
    // both, the second the "1", and "2" is left; byte by byte it would end as "12". That row has
    // no Enter on a bad entry, so typing alone can bring up the message.
    const Case cases[] = {
        {"accepted at once", "10.0.0.1\r", "10.0.0.1", false},
        {"Enter on nothing shows the message", "\r10.0.0.1\r", "10.0.0.1", true},
        {"refused, mended with Backspace",
         "10.0.0.x\r\x7f"
         "1\r",
         "10.0.0.1", true},
        {"Backspace takes a whole character",
         "1\u00e9\x7f\x7f"
         "2\r",
         "2", true},
        {"Ctrl-C", "10.\x03", "^C", false},
        {"input ends", "10.0.0.1", "^D", false},
    };
    for (const auto& c : cases) {
        auto in = keysPipe(c.keys);
        std::ostringstream out;
        TtyTerminal term(in.get(), out);
        auto got = term.prompt("IP", ipv4Only);
        EXPECT_EQ(got ? *got : got.error().message(), c.result) << c.name;
        EXPECT_EQ(out.str().find(">> IP Invalid") != std::string::npos, c.refusalShown) << c.name << out.str();
        if (got) {
            EXPECT_THAT(out.str(), testing::EndsWith("IP: " + c.result + "\n")) << c.name;
        }
    }
}

TEST(TtyTerminal, SelectionWithoutItemsFails) {
    auto in = keysPipe("\r");
    std::ostringstream out;
    TtyTerminal term(in.get(), out);
    EXPECT_FALSE(term.select("Console", {}));
}

// Keys typed on a real terminal arrive one by one, unechoed; the settings come back after.
TEST(TtyTerminal, ThroughAPseudoTerminal) {
    testsupport::Pty pty;
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    // waitRaw takes echo being off as the sign of raw mode, so echo has to be on at first.
    ASSERT_TRUE(before.c_lflag & ECHO);
    std::ostringstream out;
    TtyTerminal term(pty.slave(), out);

    // Keys typed before raw mode would be echoed: wait until echo is off.
    auto waitRaw = [&] {
        return testsupport::eventually([&] {
            termios now{};
            return ::tcgetattr(pty.slave(), &now) == 0 && !(now.c_lflag & ECHO);
        });
    };
    // select blocks until a key decides, so it runs on its own thread while this one types.
    auto chosen = std::async(std::launch::async, [&] { return term.select("Reset", {"YES", "NO"}); });
    ASSERT_TRUE(waitRaw());
    pty.send(kDown);
    pty.send("\r");
    ASSERT_EQ(chosen.wait_for(testsupport::kEventually), std::future_status::ready);
    auto got = chosen.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "NO");

    auto typed = std::async(std::launch::async, [&] { return term.prompt("IP", ipv4Only); });
    // select has put echo back, so this waits for prompt to turn it off anew.
    ASSERT_TRUE(waitRaw());
    // In raw mode Ctrl-C comes in as a byte and raises no signal, so prompt itself gives "^C".
    pty.send("1.2\x03");
    ASSERT_EQ(typed.wait_for(testsupport::kEventually), std::future_status::ready);
    auto interrupted = typed.get();
    ASSERT_FALSE(interrupted);
    EXPECT_EQ(interrupted.error().message(), "^C");

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // Nothing typed came back as echo.
    pty.drain(std::chrono::milliseconds(100));
    // The terminal draws into out, not onto the pseudo-terminal, so "1.2" could appear here by
    // echo alone.
    EXPECT_THAT(pty.transcript(), testing::Not(HasSubstr("1.2")));
}

}  // namespace
