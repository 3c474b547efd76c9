/*
 * Pins down the text a logger writes, the layouts it switches between, which debug lines it
 * filters and what its handlers receive. Most tests use a fixture that owns a logger over a
 * CaptureWriter: a call is made, the single new line is fetched, and its clock is checked and
 * removed before the rest is compared. Facilities made from a logger share its output, handlers,
 * facility table and debug switches, so a change through one shows in the others. The last tests
 * build their own loggers to try destinations that write nothing and calls from several threads.
 */
#include "lib/logger/logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture_writer.h"
#include "lib/logger/line_writer.h"
#include "log_lines.h"
#include "platform/error.h"

namespace {

using logger::LogLevel;
using loggertest::afterClock;
using loggertest::CaptureWriter;
using loggertest::Clock;

// Each test gets a fresh logger and an empty capture, so counts of lines start at zero.
class LoggerTest : public ::testing::Test {
protected:
    // The text after the clock of the one line that `call` writes.
    std::string written(const std::function<void()>& call, Clock clock = Clock::Time) {
        // Counting the lines first lets a test call this repeatedly on one capture. A call that
        // writes nothing or more than one line fails and yields an empty text.
        size_t had = out->lines().size();
        std::time_t before = loggertest::nowSeconds();
        call();
        std::time_t after = loggertest::nowSeconds();
        auto lines = out->lines();
        if (lines.size() != had + 1) {
            ADD_FAILURE() << "expected one line, got " << lines.size() - had;
            return {};
        }
        return afterClock(lines.back(), clock, before, after);
    }

    // Declared before the logger so that the zone is set when the logger is built and restored
    // only after it is gone. "FAR-05:30" lies east of UTC, so 12:00 UTC must show as 17:30.
    loggertest::FarTimeZone zone;
    std::shared_ptr<CaptureWriter> out = std::make_shared<CaptureWriter>();
    std::shared_ptr<logger::Logger> log = logger::New(out);
};

TEST_F(LoggerTest, EveryOperationWritesOneLine) {
    struct Case {
        const char* name;
        std::function<void(logger::Logger&)> call;
        std::string want;
    };
    // The f forms add a line feed only if the text lacks one, so "done\n" gets no second one. The
    // ln forms add theirs regardless, turning "x\n" into "x\n\n", and put a blank between operands
    // even when one is empty, hence the two blanks before "x".
    const Case cases[] = {
        {"Debugf", [](auto& l) { l.Debugf("mounted {} on {}", "/dev/sda1", "/mnt"); },
         "DEBUG: mounted /dev/sda1 on /mnt\n"},
        {"Debugln", [](auto& l) { l.Debugln("disk", 3, false); }, "DEBUG: disk 3 false\n"},
        {"Verbosef", [](auto& l) { l.Verbosef("{} ports", 5); }, "VERBOSE: 5 ports\n"},
        {"Verboseln", [](auto& l) { l.Verboseln("lan", "up"); }, "VERBOSE: lan up\n"},
        {"Infof", [](auto& l) { l.Infof("ready"); }, "INFO: ready\n"},
        {"Infoln", [](auto& l) { l.Infoln("ready", true); }, "INFO: ready true\n"},
        {"Warnf", [](auto& l) { l.Warnf("temp {}", -3); }, "WARNING: temp -3\n"},
        {"Warnln", [](auto& l) { l.Warnln("temp", -3); }, "WARNING: temp -3\n"},
        {"format ending in a line feed", [](auto& l) { l.Infof("done\n"); }, "INFO: done\n"},
        {"two line feeds kept", [](auto& l) { l.Infof("done\n\n"); }, "INFO: done\n\n"},
        {"empty format", [](auto& l) { l.Infof(""); }, "INFO: \n"},
        {"percent and braces", [](auto& l) { l.Infof("{}% {{ok}}", 50); }, "INFO: 50% {ok}\n"},
        {"blank between two texts", [](auto& l) { l.Infoln("a", "b"); }, "INFO: a b\n"},
        {"empty first operand", [](auto& l) { l.Infoln("", "x"); }, "INFO:  x\n"},
        {"no operands", [](auto& l) { l.Infoln(); }, "INFO: \n"},
        {"operand ending in a line feed", [](auto& l) { l.Infoln("x\n"); }, "INFO: x\n\n"},
        {"error operand", [](auto& l) { l.Infoln("err=", platform::Error("boom")); }, "INFO: err= boom\n"},
        {"header only on the first line", [](auto& l) { l.Warnf("one\r\ntwo"); }, "WARNING: one\r\ntwo\n"},
        {"Chinese text", [](auto& l) { l.Infof("{}", "获取信息失败"); }, "INFO: 获取信息失败\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written([&] { c.call(*log); }), c.want);
    }
}

TEST_F(LoggerTest, DebugLayoutShowsDateMicrosecondsAndCaller) {
    auto main = log->NewFacility("main", "device logging");
    // One debugging facility is enough to switch the shared layout, which is why the line written
    // through the logger itself also shows its caller.
    main->SetDebug("main", true);
    struct Case {
        int line;
        std::function<void()> call;
        std::string want;
    };
    // __LINE__ and the logging call must stay on the same source line, because the number is
    // compared with the caller position in the output. Wrapping an entry would break its case.
    const Case cases[] = {
        {__LINE__, [&] { main->Debugf("a {}", 1); }, "DEBUG: a 1\n"},
        {__LINE__, [&] { main->Debugln("b", 2); }, "DEBUG: b 2\n"},
        {__LINE__, [&] { main->Infoln(); }, "INFO: \n"},
        {__LINE__, [&] { log->Warnln("c"); }, "WARNING: c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(written(c.call, Clock::DateTimeMicros), fmt::format("logger_test.cc:{}: {}", c.line, c.want));
    }
}

TEST_F(LoggerTest, PrefixAndFlagsShapeTheLine) {
    log->SetPrefix("tv: ");
    log->Infof("a");
    log->SetFlags(logger::LstdFlags);
    std::time_t before = loggertest::nowSeconds();
    log->Infof("b");
    std::time_t after = loggertest::nowSeconds();
    log->SetFlags(0);
    log->Infof("c");

    auto lines = out->lines();
    ASSERT_EQ(lines.size(), 3u);
    // The first line was written before the time in `before` was taken, so the range starts a
    // second earlier. substr(4) drops "tv: ", which stands ahead of the clock.
    EXPECT_EQ(afterClock(lines[0].substr(4), Clock::Time, before - 1, after), "INFO: a\n");
    EXPECT_EQ(lines[1].substr(0, 4), "tv: ");
    EXPECT_EQ(afterClock(lines[1].substr(4), Clock::DateTime, before, after), "INFO: b\n");
    // With no flags the clock goes, but the prefix and the level stay.
    EXPECT_EQ(lines[2], "tv: INFO: c\n");
}

// The long layout is on while any facility debugs, and only then.
TEST_F(LoggerTest, SetDebugSwitchesLayoutWithTheFirstAndLastFacility) {
    struct Step {
        const char* name;
        bool on;
        std::vector<std::string> debugging;
        Clock clock;
    };
    // Switching main on twice is undone by a single off, so the state is a set of names and not a
    // count. Switching off a name that is already off changes nothing.
    const Step steps[] = {
        {"main", true, {"main"}, Clock::DateTimeMicros},
        {"service", true, {"main", "service"}, Clock::DateTimeMicros},
        {"main", true, {"main", "service"}, Clock::DateTimeMicros},
        {"main", false, {"service"}, Clock::DateTimeMicros},
        {"main", false, {"service"}, Clock::DateTimeMicros},
        {"service", false, {}, Clock::Time},
        {"service", false, {}, Clock::Time},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(fmt::format("{} {}", s.name, s.on));
        log->SetDebug(s.name, s.on);
        auto debugging = log->FacilityDebugging();
        // Sorting makes the check independent of the order in which the names are returned.
        std::sort(debugging.begin(), debugging.end());
        EXPECT_EQ(debugging, s.debugging);
        EXPECT_EQ(log->ShouldDebug(s.name), s.on);
        // The helper returns an empty text when the line does not fit the expected layout, so a
        // nonempty result confirms the layout.
        EXPECT_NE(written([&] { log->Infof("x"); }, s.clock), "");
    }
}

// Filtering applies to a facility's debug lines only. Its info lines pass, and so do debug lines
// sent through the logger directly.
TEST_F(LoggerTest, FacilityDebugIsFilteredOtherLinesPassThrough) {
    auto service = log->NewFacility("service", "service logging");
    auto main = log->NewFacility("main", "device logging");
    std::vector<std::string> handled;
    log->AddHandler(LogLevel::Debug, [&](LogLevel, const std::string& text) { handled.push_back(text); });

    service->Debugf("hidden {}", 1);
    service->Debugln("hidden");
    EXPECT_TRUE(out->lines().empty());
    EXPECT_TRUE(handled.empty()) << "a filtered debug line reaches no handler";

    EXPECT_EQ(written([&] { service->Infof("shown"); }), "INFO: shown\n") << "no facility name in the line";
    EXPECT_EQ(written([&] { log->Debugf("root"); }), "DEBUG: root\n") << "the logger itself always debugs";

    main->SetDebug("service", true);  // switches the named facility, not its own
    EXPECT_TRUE(service->ShouldDebug("service"));
    EXPECT_FALSE(service->ShouldDebug("main"));
    // The first 15 characters are exactly "logger_test.cc:". The line number after them is left
    // out so that edits above do not break the check.
    EXPECT_EQ(written([&] { service->Debugln("now", "shown"); }, Clock::DateTimeMicros).substr(0, 15),
              "logger_test.cc:");
    main->Debugf("still hidden");
    // The three lines are "shown", "root" and "now shown"; the hidden calls add neither a line nor
    // a handler entry.
    EXPECT_EQ(out->lines().size(), 3u);
    EXPECT_EQ(handled, (std::vector<std::string>{"shown", "root", "now shown"}));
}

// Registering a name again replaces its description, and a facility created from another facility
// lands in the same table as one created from the logger.
TEST_F(LoggerTest, FacilityTableKeepsLastDescription) {
    auto main = log->NewFacility("main", "first");
    main->NewFacility("service", "service logging");
    log->NewFacility("main", "device logging");
    const std::map<std::string, std::string> want = {{"main", "device logging"}, {"service", "service logging"}};
    EXPECT_EQ(log->Facilities(), want);
    EXPECT_EQ(main->Facilities(), want);
}

// Handlers run from the lowest threshold to the highest, and in order of registration within one
// level: the warning handler is added first but called last. Blanks and line ends are trimmed at
// both ends of the text only, so the "\r\n" inside the last message stays.
TEST_F(LoggerTest, HandlersSeeTheirLevelAndAboveTrimmed) {
    std::vector<std::string> seen;
    auto record = [&seen](std::string tag) {
        // The tag is copied because the parameter of `record` is gone by the time the handler
        // runs; `seen` outlives the calls and is shared by reference.
        return [&seen, tag](LogLevel level, const std::string& text) {
            seen.push_back(fmt::format("{} {} [{}]", tag, static_cast<int>(level), text));
        };
    };
    log->AddHandler(LogLevel::Warning, record("warn"));
    log->AddHandler(LogLevel::Info, record("info1"));
    log->AddHandler(LogLevel::Debug, record("debug"));
    log->AddHandler(LogLevel::Info, record("info2"));

    log->Debugf("  one\t");
    log->Verboseln("two");
    log->Infof("three\n");
    log->Warnf(" 磁盘\r\n four ");

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "debug 0 [one]",
                        "debug 1 [two]",
                        "debug 2 [three]",
                        "info1 2 [three]",
                        "info2 2 [three]",
                        "debug 3 [磁盘\r\n four]",
                        "info1 3 [磁盘\r\n four]",
                        "info2 3 [磁盘\r\n four]",
                        "warn 3 [磁盘\r\n four]",
                    }));
}

TEST_F(LoggerTest, AddHandlerRefusesUnknownLevels) {
    // The levels run from 0 for debug to 3 for warning, so -1 and 4 are the nearest values outside
    // on each side.
    for (int level : {-1, 4}) {
        EXPECT_THROW(log->AddHandler(static_cast<LogLevel>(level), [](LogLevel, const std::string&) {}),
                     std::out_of_range);
    }
}

TEST_F(LoggerTest, ThrowingHandlerReleasesTheLock) {
    bool thrown = false;
    log->AddHandler(LogLevel::Warning, [&thrown](LogLevel, const std::string&) {
        // exchange returns the old value, so only the first call throws and the second warning can
        // complete.
        if (!std::exchange(thrown, true)) throw std::runtime_error("handler");
    });
    EXPECT_THROW(log->Warnf("first"), std::runtime_error);
    // The second warning needs the lock that the first one held when its handler threw, so it gets
    // through only if unwinding released it.
    EXPECT_EQ(written([&] { log->Warnf("second"); }).substr(0, 9), "WARNING: ");
}

// Neither a write error nor a null destination may stop the handlers or show up as an exception in
// the caller.
TEST(Logger, UnwritableDestinationStillReachesHandlers) {
    struct Case {
        const char* name;
        std::shared_ptr<logger::Writer> destination;
    };
    const Case cases[] = {
        {"failing writer", std::make_shared<loggertest::FailingWriter>()},
        {"discarded", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = logger::New(c.destination);
        std::vector<std::string> handled;
        log->AddHandler(LogLevel::Debug, [&](LogLevel, const std::string& text) { handled.push_back(text); });
        log->Infof("a");
        log->Debugln("b");
        EXPECT_EQ(handled, (std::vector<std::string>{"a", "b"}));
    }
}

// Lines from many tasks stay whole, and handlers see them in the order they were written.
TEST(Logger, ConcurrentLinesStayWholeAndOrdered) {
    // CaptureWriter has its own mutex, which would hide overlapping calls. The flag is set before
    // that mutex is taken, so a second caller arriving meanwhile finds it true and records the
    // overlap.
    struct Exclusive : CaptureWriter {
        platform::Result<size_t> Write(std::span<char> line) override {
            if (busy.exchange(true)) overlapped = true;
            auto n = CaptureWriter::Write(line);
            busy = false;
            return n;
        }
        std::atomic<bool> busy{false}, overlapped{false};
    };
    auto out = std::make_shared<Exclusive>();
    auto log = logger::New(out);
    log->SetFlags(0);
    std::vector<std::string> handled;
    // `handled` has no lock of its own: this relies on the logger running handlers one at a time.
    // The test reads it only after all threads are joined.
    log->AddHandler(LogLevel::Info, [&](LogLevel, const std::string& text) { handled.push_back(text); });

    std::vector<std::thread> tasks;
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while the threads run.
        tasks.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) log->Infoln("task", t, "line", i);
        });
    }
    for (auto& task : tasks) task.join();

    EXPECT_FALSE(out->overlapped);
    auto lines = out->lines();
    ASSERT_EQ(lines.size(), 800u);
    ASSERT_EQ(handled.size(), 800u);
    // Equal indexes must match, which fails if two threads could write in one order and reach the
    // handlers in the other.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "INFO: " + handled[i] + "\n");
}

}  // namespace
