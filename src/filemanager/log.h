// The program's log: each line on standard error after the local date and
// time ("2025/01/31 23:59:59 message").
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace filemanager {

// The line as written for `message` at `when`, line feed included.
std::string logLine(std::time_t when, std::string_view message);
// Writes one line to standard error in a single write.
void logPrint(std::string_view message);

}  // namespace filemanager
