// The one service object of the service mode: every route handler reaches the long-lived
// parts of the service through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "models/result_response.h"
#include "platform/context.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "service/apps/app_installer.h"
#include "service/checkers/checker_foreign.h"
#include "service/checkers/checker_online.h"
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

    // Set once at construction, only read afterwards; shared by every request without a lock.
    // The DHNS state joins here under a lock of its own.
    std::unique_ptr<WanStats> st;
    std::unique_ptr<LanStats> lstats;
    // Overall time-out 20 s; used only by the foreign reachability check.
    platform::net::Client httpClient{platform::net::ClientOptions{.timeout = std::chrono::seconds(20)}};
    NetworkOnlineChecker netChecker;
    ForeignChecker foreignChecker{Dialer{.connectTimeout = std::chrono::seconds(5)}};
    std::unique_ptr<thermalZoneGetter> thermalZone;
    // Owns the background application installs.
    AppInstaller appInstaller;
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
