#include "lib/logger/plain_logger.h"

#include <unistd.h>

#include "platform/plain_log.h"

namespace logger {

void PlainLogger::write(const std::string& text) {
    std::string line = platform::plainLogLine(std::chrono::system_clock::now(), text);
    std::lock_guard lock(mut_);
    (void)destination_->Write(line);
}

PlainLogger& Plain() {
    // Never destroyed: code that runs at process exit may still log.
    static PlainLogger* plain = new PlainLogger(std::make_shared<FdWriter>(STDERR_FILENO));
    return *plain;
}

}  // namespace logger
