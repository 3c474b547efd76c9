/*
 * Formats a message as one time-stamped line and hands it to standard error whole.
 */
#include "filemanager/log.h"

#include <unistd.h>

#include "platform/fd.h"

namespace filemanager {

std::string logLine(std::time_t when, std::string_view message) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char stamp[32];
    size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    std::string line(stamp, n);
    line += message;
    // A message that already ends in a line feed gets no second one.
    if (!line.ends_with('\n')) line += '\n';
    return line;
}

void logPrint(std::string_view message) {
    (void)platform::writeAll(STDERR_FILENO, logLine(std::time(nullptr), message));
}

}  // namespace filemanager
