// The line layout of Go's log package, shared by both programs' loggers:
// "2009/01/23 01:23:23 text" in local time.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// Appends the date ("2009/01/23 ") and the time ("01:23:23 ", with `micros`
// "01:23:23.123123 ") of `now`, each when asked for.
void appendLogClock(std::string& line, std::chrono::system_clock::time_point now, bool date, bool time, bool micros);

// The plain logger's line for `text` at `now`: date, time, text, and a line
// feed unless `text` ends in one.
std::string plainLogLine(std::chrono::system_clock::time_point now, std::string_view text);

// Writes plainLogLine(now, text) to standard error in one write; write errors
// are dropped, logging never fails its caller.
void logPlain(std::string_view text);

}  // namespace platform
