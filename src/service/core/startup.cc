/*
 * Sets up the service package: its logger, the manufacturer data and the Wi-Fi driver registry.
 */
#include "service/core/startup.h"

#include "lib/logger/default_logger.h"
#include "service/statistics/manuf.h"
#include "service/wifi/wifi_drivers.h"

namespace service {

logger::Logger& log() {
    // Made once, on the first call, even when several threads arrive together.
    static const std::shared_ptr<logger::Logger> facility = logger::Default().NewFacility("service", "service logging");
    return *facility;
}

void start() {
    logger::ApplyTrace(log(), "service");
    initializeManufData();
    registerWifiDrivers(wifiSelector());
}

}  // namespace service
