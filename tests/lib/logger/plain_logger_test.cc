/*
 * Runs each call of the plain logger against a new capture and compares the one resulting line,
 * after checking that it starts with the local date and time.
 */
#include "lib/logger/plain_logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "capture_writer.h"
#include "log_lines.h"
#include "platform/error.h"

namespace {

// The expected texts carry no level. Printf adds a line feed only where the format lacks one, and
// an error operand prints as its message.
TEST(PlainLogger, LinesShowDateAndTimeWithoutLevel) {
    loggertest::FarTimeZone zone;
    struct Case {
        const char* name;
        std::function<void(logger::PlainLogger&)> call;
        std::string want;
    };
    const platform::Error refused("connection refused");
    const Case cases[] = {
        {"Println", [&](auto& l) { l.Println("connect dhns failed, err=", refused); },
         "connect dhns failed, err= connection refused\n"},
        {"Printf with a line feed", [&](auto& l) { l.Printf("remote dial failed: {}\n", refused); },
         "remote dial failed: connection refused\n"},
        {"Printf without one", [](auto& l) { l.Printf("new dhns connect in"); }, "new dhns connect in\n"},
        {"no stripping", [](auto& l) { l.Printf("a\tb"); }, "a\tb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = std::make_shared<loggertest::CaptureWriter>();
        logger::PlainLogger plain(out);
        std::time_t before = loggertest::nowSeconds();
        c.call(plain);
        std::time_t after = loggertest::nowSeconds();
        auto lines = out->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(loggertest::afterClock(lines[0], loggertest::Clock::DateTime, before, after), c.want);
    }
}

}  // namespace
