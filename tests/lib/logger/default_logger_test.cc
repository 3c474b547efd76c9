/*
 * Checks how a trace value turns on debugging per facility, and how the default logger treats a
 * discard setting and a second output. Loggers write into a CaptureWriter, whose lines are
 * compared after the clock is cut off or after SetFlags(0) has removed it. The clock check needs
 * the seconds taken just before and just after the logging calls.
 */
#include "lib/logger/default_logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "capture_writer.h"
#include "log_lines.h"

namespace {

using loggertest::afterClock;
using loggertest::CaptureWriter;
using loggertest::Clock;

// Matching is by case-sensitive substring: "domain" turns on main because it contains that name,
// and "mainservice" turns on both. "all" counts only as the whole value, so "all " turns on
// nothing.
TEST(ApplyTrace, SwitchesFacilitiesNamedInTheValue) {
    struct Case {
        std::optional<std::string> sttrace;
        bool main;
        bool service;
    };
    const Case cases[] = {
        {std::nullopt, false, false}, {"", false, false},      {"all", true, true},
        {"ALL", false, false},        {"all ", false, false},  {"main,service", true, true},
        {"mainservice", true, true},  {"domain", true, false}, {"service", false, true},
        {"Main", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sttrace.value_or("(unset)"));
        auto out = std::make_shared<CaptureWriter>();
        auto log = logger::New(out);
        auto main = log->NewFacility("main", "device logging");
        auto service = log->NewFacility("service", "service logging");
        // An unset variable is passed as null and an empty one as "", and both must leave
        // debugging off.
        const char* value = c.sttrace ? c.sttrace->c_str() : nullptr;
        logger::ApplyTrace(*main, "main", value);
        logger::ApplyTrace(*service, "service", value);

        std::time_t before = loggertest::nowSeconds();
        main->Debugf("m");
        service->Debugf("s");
        service->Infof("i");
        std::time_t after = loggertest::nowSeconds();

        std::vector<std::string> want;
        if (c.main) want.push_back("DEBUG: m\n");
        if (c.service) want.push_back("DEBUG: s\n");
        want.push_back("INFO: i\n");
        auto lines = out->lines();
        ASSERT_EQ(lines.size(), want.size());
        // The layout belongs to the shared logger, not to one facility. With "domain" only main
        // debugs, yet the info line from service gets the long layout too.
        bool debugging = c.main || c.service;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto text = afterClock(lines[i], debugging ? Clock::DateTimeMicros : Clock::Time, before, after);
            // The long layout names the calling file and line before the level.
            if (debugging) {
                EXPECT_TRUE(text.starts_with("default_logger_test.cc:")) << text;
            }
            EXPECT_TRUE(text.ends_with(want[i])) << text;
        }
    }
}

// Only the exact setting "1" is shown to discard; null and "" both write. Handlers must get the
// text either way.
TEST(NewDefault, DiscardSilencesLinesButNotHandlers) {
    struct Case {
        const char* discard;
        bool written;
    };
    const Case cases[] = {{nullptr, true}, {"", true}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discard ? c.discard : "(unset)");
        auto out = std::make_shared<CaptureWriter>();
        auto made = logger::newDefault(c.discard, out);
        std::vector<std::string> handled;
        made.logger->AddHandler(logger::LogLevel::Info,
                                [&](logger::LogLevel, const std::string& text) { handled.push_back(text); });
        made.logger->SetFlags(0);
        made.logger->Warnf("tab\there, escape\x1b[0m");

        // The handler gets the tab and escape bytes unchanged, while the written line below has a
        // blank in place of each.
        EXPECT_EQ(handled, std::vector<std::string>{"tab\there, escape\x1b[0m"});
        EXPECT_EQ(made.output != nullptr, c.written);
        if (c.written) {
            EXPECT_EQ(out->lines(), std::vector<std::string>{"WARNING: tab here, escape [0m\n"});
        } else {
            EXPECT_TRUE(out->lines().empty());
        }
    }
}

// Null is the way back to the first writer, so "three" lands after "one" there and the second
// writer holds only "two".
TEST(NewDefault, OutputSwitchesToSecondWriter) {
    auto out = std::make_shared<CaptureWriter>();
    auto second = std::make_shared<CaptureWriter>();
    auto made = logger::newDefault(nullptr, out);
    made.logger->SetFlags(0);
    made.logger->Infof("one");
    ASSERT_TRUE(made.output->Switch(second));
    made.logger->Infof("two");
    ASSERT_TRUE(made.output->Switch(nullptr));
    made.logger->Infof("three");
    EXPECT_EQ(out->lines(), (std::vector<std::string>{"INFO: one\n", "INFO: three\n"}));
    EXPECT_EQ(second->lines(), std::vector<std::string>{"INFO: two\n"});
}

}  // namespace
