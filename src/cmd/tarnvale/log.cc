#include "cmd/tarnvale/log.h"

#include "lib/logger/default_logger.h"

namespace cmd {

logger::Logger& log() {
    static const std::shared_ptr<logger::Logger> facility = logger::Default().NewFacility("main", "device logging");
    return *facility;
}

void start() {
    // The console's menu table is built here once the console exists.
    logger::ApplyTrace(log(), "main");
}

}  // namespace cmd
