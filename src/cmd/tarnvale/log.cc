/*
 * Holds one shared facility, created on the first log() call and kept until the process ends.
 */
#include "cmd/tarnvale/log.h"

#include "lib/logger/default_logger.h"

namespace cmd {

logger::Logger& log() {
    static const std::shared_ptr<logger::Logger> facility = logger::Default().NewFacility("main", "device logging");
    return *facility;
}

void start() { logger::ApplyTrace(log(), "main"); }

}  // namespace cmd
