#include "lib/logger/plain_logger.h"

#include <unistd.h>

namespace logger {

void PlainLogger::write(const std::string& text) {
    std::lock_guard lock(mut_);
    writer_.Output({}, text, {});
}

PlainLogger& Plain() {
    // Never destroyed: code that runs at process exit may still log.
    static PlainLogger* plain = new PlainLogger(std::make_shared<FdWriter>(STDERR_FILENO));
    return *plain;
}

}  // namespace logger
