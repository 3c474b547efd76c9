/*
 * Builds log lines and writes them to standard error. logPlain reads the clock once and passes it
 * to plainLogLine, which has appendLogClock put the date and time before the text.
 */
#include "platform/plain_log.h"

#include <fmt/format.h>
#include <unistd.h>

#include <ctime>
#include <iterator>

#include "platform/fd.h"

namespace platform {

void appendLogClock(std::string& line, std::chrono::system_clock::time_point now, bool date, bool time, bool micros) {
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm t{};
    ::localtime_r(&secs, &t);
    auto out = std::back_inserter(line);
    if (date) fmt::format_to(out, "{:04}/{:02}/{:02} ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    if (time || micros) {
        fmt::format_to(out, "{:02}:{:02}:{:02}", t.tm_hour, t.tm_min, t.tm_sec);
        if (micros) {
            // The remainder drops whole seconds: 5,000,123 microseconds since the epoch gives
            // ".000123".
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
            fmt::format_to(out, ".{:06}", us);
        }
        line += ' ';
    }
}

std::string plainLogLine(std::chrono::system_clock::time_point now, std::string_view text) {
    std::string line;
    appendLogClock(line, now, true, true, false);
    line += text;
    // Empty text is tested first, since back() on an empty view is undefined.
    if (text.empty() || text.back() != '\n') line += '\n';
    return line;
}

void logPlain(std::string_view text) {
    (void)writeAll(STDERR_FILENO, plainLogLine(std::chrono::system_clock::now(), text));
}

}  // namespace platform
