// The one service object of the service mode: every route handler reaches the long-lived
// parts of the service through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/json/record.h"
#include "service/temperature.h"

namespace service {

struct SystemCPUTemperatureResponseResult {
    int64_t Temperature = 0;  // whole degrees Celsius
};

struct SystemCPUTemperatureResponse {
    std::string Error;
    std::optional<SystemCPUTemperatureResponseResult> Result;
    std::string Scope;
    int64_t Success = 0;
};

class ServiceBackend {
public:
    // The reading of the chosen source; a failed reading gives 0, never an error.
    SystemCPUTemperatureResponse GetSystemCpuTemperature(const platform::Context& ctx) const;

    // Set once at construction, only read afterwards; shared by every request without a lock.
    // The traffic samplers, the reachability checkers and the outbound HTTP client are set
    // here too once they exist; the DHNS state follows them under a lock of its own.
    std::unique_ptr<thermalZoneGetter> thermalZone;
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
    using R = service::SystemCPUTemperatureResponse;
    return std::tuple{
        json::field("error", &R::Error, json::omitempty), json::field("result", &R::Result, json::omitempty),
        json::field("scope", &R::Scope, json::omitempty), json::field("success", &R::Success, json::omitempty)};
}
