// Reading back what a logger wrote: the clock at the start of a line and the text after it.
#pragma once

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace loggertest {

enum class Clock { Time, DateTime, DateTimeMicros };

// The second now, read from the clock the logger reads. time() reads a coarse clock that can
// still show the last second after the logger has stamped the next one.
inline std::time_t nowSeconds() { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); }

// The text after the clock of `line`, which must show the local time at some second between
// `before` and `after`; records a test failure otherwise.
inline std::string afterClock(const std::string& line, Clock clock, std::time_t before, std::time_t after) {
    static const RE2 timeOnly(R"((?s)^(\d{2}:\d{2}:\d{2}) (.*)$)");
    static const RE2 dateTime(R"((?s)^(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}) (.*)$)");
    static const RE2 dateTimeMicros(R"((?s)^(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})\.\d{6} (.*)$)");
    const RE2& shape = clock == Clock::Time ? timeOnly : clock == Clock::DateTime ? dateTime : dateTimeMicros;
    std::string shown, rest;
    if (!RE2::FullMatch(line, shape, &shown, &rest)) {
        ADD_FAILURE() << "line without the expected clock: " << line;
        return {};
    }
    const char* layout = clock == Clock::Time ? "%H:%M:%S" : "%Y/%m/%d %H:%M:%S";
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char buf[32];
        std::strftime(buf, sizeof buf, layout, &local);
        if (shown == buf) return rest;
    }
    ADD_FAILURE() << "clock " << shown << " is not the local time of the call";
    return rest;
}

// Puts the process in a time zone off UTC by a half hour for its lifetime, so a clock printed
// in UTC shows.
class FarTimeZone {
public:
    FarTimeZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        hadTz_ = std::getenv("TZ") != nullptr;
        setenv("TZ", "FAR-05:30", 1);
        tzset();
    }
    ~FarTimeZone() {
        if (hadTz_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    FarTimeZone(const FarTimeZone&) = delete;
    FarTimeZone& operator=(const FarTimeZone&) = delete;

private:
    std::string saved_;
    bool hadTz_ = false;
};

}  // namespace loggertest
