/*
 * Checks the clock and line format of the plain log for one fixed moment, in a time zone set for
 * the test and put back by FarZone.
 */
#include "platform/plain_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Local time is what the lines show: a zone far from UTC proves it is used.
class FarZone {
public:
    FarZone() {
        // In a TZ value the sign counts westward, so "UTC-13" lies thirteen hours east. The old
        // value is copied before setenv can replace it, and had_ tells an empty TZ from none.
        const char* tz = std::getenv("TZ");
        if (tz) saved_ = tz, had_ = true;
        ::setenv("TZ", "UTC-13", 1);
        ::tzset();
    }
    ~FarZone() {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(PlainLog, LinesAreGoLogLinesInLocalTime) {
    FarZone zone;
    // 2024-12-31 23:59:58.000042 UTC is 2025-01-01 12:59:58 thirteen hours east.
    auto when = std::chrono::system_clock::from_time_t(1735689598) + std::chrono::microseconds(42);
    EXPECT_EQ(platform::plainLogLine(when, "start"), "2025/01/01 12:59:58 start\n");
    // A text that ends in a line feed gets no second one.
    EXPECT_EQ(platform::plainLogLine(when, "ends in a feed\n"), "2025/01/01 12:59:58 ends in a feed\n");
    EXPECT_EQ(platform::plainLogLine(when, ""), "2025/01/01 12:59:58 \n");
    struct Case {
        bool date, time, micros;
        const char* want;
    };
    // Microseconds bring the time with them even when time is false.
    const Case cases[] = {
        {false, false, false, ""},
        {true, false, false, "2025/01/01 "},
        {false, true, false, "12:59:58 "},
        {false, false, true, "12:59:58.000042 "},
        {true, true, true, "2025/01/01 12:59:58.000042 "},
    };
    for (const auto& c : cases) {
        std::string line = ">";
        platform::appendLogClock(line, when, c.date, c.time, c.micros);
        EXPECT_EQ(line, std::string(">") + c.want);
    }
}

}  // namespace
