/*
 * Tests two writers that wrap others: one replaces control bytes before passing a line on, the
 * other sends lines to a first or a second destination. Captures behind them show what arrived,
 * and a failing writer shows that errors come back to the caller. The last test switches
 * destinations from a second thread while lines are written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "capture_writer.h"
#include "lib/logger/control_stripper.h"
#include "lib/logger/switch_writer.h"

namespace {

using loggertest::CaptureWriter;

TEST(ControlStripper, RewritesControlBytesInPlace) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Only bytes below 0x20 other than line feed and carriage return become blanks. The explicit
    // length 6 keeps the text from ending at its leading zero byte. High bytes are negative where
    // char is signed, so a signed comparison would wrongly blank them.
    const Case cases[] = {
        {"tab and escape become blanks", "a\tb\x1b[31mc", "a b [31mc"},
        {"every byte below 0x20", std::string("\x00\x01\x08\x0b\x0c\x1f", 6), "      "},
        {"line feed and carriage return kept", "one\r\ntwo\n", "one\r\ntwo\n"},
        {"blank and DEL kept", " \x7f", " \x7f"},
        {"UTF-8 intact", "磁盘挂载失败 é\n", "磁盘挂载失败 é\n"},
        {"high bytes intact", "\x80\xff\xc3", "\x80\xff\xc3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<CaptureWriter>();
        logger::controlStripper stripper(sink);
        std::string buf = c.in;
        auto n = stripper.Write(buf);
        ASSERT_TRUE(n);
        // Each byte is replaced by exactly one blank, so the count equals the input length.
        EXPECT_EQ(*n, c.in.size());
        EXPECT_EQ(buf, c.out) << "the caller's buffer is rewritten";
        EXPECT_EQ(sink->lines(), std::vector<std::string>{c.out});
    }
}

TEST(ControlStripper, ReturnsTheWrappedWritersError) {
    logger::controlStripper stripper(std::make_shared<loggertest::FailingWriter>());
    std::string buf = "x\n";
    auto n = stripper.Write(buf);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message(), "disk full");
}

// A switch is refused while a second writer is selected: "c" still goes to the second, and the
// third is accepted only after null has gone back to the first.
TEST(SwitchWriter, SwitchesToSecondWriterAndBack) {
    auto first = std::make_shared<CaptureWriter>();
    auto second = std::make_shared<CaptureWriter>();
    auto third = std::make_shared<CaptureWriter>();
    logger::SwitchWriter w(first);
    // The text is taken by value because Write needs a buffer it may change.
    auto write = [&w](std::string text) { ASSERT_TRUE(w.Write(text)); };

    write("a");
    EXPECT_TRUE(w.Switch(second));
    write("b");
    EXPECT_FALSE(w.Switch(third)) << "a second writer already selected stays";
    write("c");
    EXPECT_TRUE(w.Switch(nullptr));
    write("d");
    EXPECT_TRUE(w.Switch(third));
    write("e");

    EXPECT_EQ(first->lines(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(second->lines(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(third->lines(), (std::vector<std::string>{"e"}));
}

// Lines keep flowing while another task switches to ever new writers and drops the old ones.
TEST(SwitchWriter, SwitchingWhileWritingLosesNoWriter) {
    logger::SwitchWriter w(std::make_shared<CaptureWriter>());
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        for (int i = 0; i < 2000; ++i) {
            // The test keeps no reference to the new writer, so the next switch may drop it while
            // a line is being written to it.
            w.Switch(std::make_shared<CaptureWriter>());
            w.Switch(nullptr);
        }
        stop = true;
    });
    size_t written = 0;
    do {  // at least once, however fast the switcher is
        std::string line = "line\n";
        auto n = w.Write(line);
        ASSERT_TRUE(n);
        written += *n;
    } while (!stop);
    switcher.join();
    EXPECT_GT(written, 0u);
}

}  // namespace
