// The one service object of the service mode: every route handler reaches the long-lived
// parts of the service through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dhns/dhns_server.h"
#include "models/result_response.h"
#include "platform/context.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "service/apps/app_installer.h"
#include "service/checkers/checker_foreign.h"
#include "service/checkers/checker_online.h"
#include "service/dhns/dhns_controller.h"
#include "service/dhns/dhns_events.h"
#include "service/statistics/lan_stats.h"
#include "service/statistics/wan_stats.h"
#include "service/system/temperature.h"

namespace service {

struct SystemCPUTemperatureResponseResult {
    int64_t Temperature = 0;  // whole degrees Celsius
};

using SystemCPUTemperatureResponse = models::ResultResponse<SystemCPUTemperatureResponseResult>;

class ServiceBackend {
public:
    // The reading of the chosen source; a failed reading gives 0, never an error.
    SystemCPUTemperatureResponse GetSystemCpuTemperature(const platform::Context& ctx) const;

    // Namespace access is switched off: no connection bus was made (setupDhns).
    bool DhnsDisabled() const { return dhnsServer == nullptr; }

    // Set once at construction, only read afterwards; shared by every request without a lock.
    std::unique_ptr<WanStats> st;
    std::unique_ptr<LanStats> lstats;
    // Overall time-out 20 s; used only by the foreign reachability check.
    platform::net::Client httpClient{platform::net::ClientOptions{.timeout = std::chrono::seconds(20)}};
    NetworkOnlineChecker netChecker;
    ForeignChecker foreignChecker{Dialer{.connectTimeout = std::chrono::seconds(5)}};
    std::unique_ptr<thermalZoneGetter> thermalZone;
    // Owns the background application installs.
    AppInstaller appInstaller;
    // Namespace access: the connection bus, made last at start-up unless switched off, and the
    // events of the hook notices (their own lock), and the controller that works them off (made
    // with the bus; it goes first).
    std::unique_ptr<dhns::DhnsServer> dhnsServer;
    DhnsEvents dhnsEvents;
    std::unique_ptr<DhnsController> dhnsController;
};

// Builds the object; cannot fail.
std::unique_ptr<ServiceBackend> NewServiceBackend();

}  // namespace service

template <>
constexpr auto platform::json::fields<service::SystemCPUTemperatureResponseResult>() {
    return std::tuple{
        json::field("temperature", &service::SystemCPUTemperatureResponseResult::Temperature, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::SystemCPUTemperatureResponse>() {
    return models::resultResponseFields<service::SystemCPUTemperatureResponseResult>();
}
