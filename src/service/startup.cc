#include "service/startup.h"

#include "lib/logger/default_logger.h"

namespace service {

logger::Logger& log() {
    static const std::shared_ptr<logger::Logger> facility = logger::Default().NewFacility("service", "service logging");
    return *facility;
}

void start() {
    logger::ApplyTrace(log(), "service");
    // The vendor-table loader and the Wi-Fi drivers' selectors start here once they exist.
}

}  // namespace service
