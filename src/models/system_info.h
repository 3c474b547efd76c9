// Records of the system group's reads: versions, time, CPU, memory and the combined status.
#pragma once

#include <cstdint>
#include <string>

#include "models/result_response.h"

namespace models {

// Four texts; one that is left empty is omitted from the result.
struct SystemVersionResponseResult {
    std::string FirmwareVersion;
    std::string KernelVersion;
    std::string Model;
    std::string Tarnvale;  // this program's version
};
using SystemVersionResponse = ResultResponse<SystemVersionResponseResult>;

// The uptime travels twice, as a number and as text; the two agree only if both are filled from
// one reading.
struct SystemTimeResponseResult {
    std::string Localtime;  // "2006-01-02 15:04:05", the router's wall clock
    int64_t Uptime = 0;     // seconds
    std::string UptimeHuman;
};
using SystemTimeResponse = ResultResponse<SystemTimeResponseResult>;

struct SystemCPUStatusResponseResult {
    // An idle machine has usage 0, which omitempty drops. The reply then holds no usage key, and
    // the reader has to take that as 0 percent and not as a failure.
    int64_t Usage = 0;  // percent, mean of the CPUs
};
using SystemCPUStatusResponse = ResultResponse<SystemCPUStatusResponseResult>;

// The sizes are text with the unit inside; only the percentage can be compared as a number without
// parsing.
struct SystemMemeryStatusResponseResult {
    std::string Available;  // "512MB"
    // Whole percent; a 0 is omitted, so a missing key stands for 0.
    int64_t AvailablePercentage = 0;
    std::string Total;
};
using SystemMemeryStatusResponse = ResultResponse<SystemMemeryStatusResponseResult>;

// The time, CPU and memory results flattened into one object, plus the temperature. Members take a
// Cpu or Mem prefix where the plain name would be unclear here: Usage becomes CpuUsage, Total
// becomes MemTotal. A value added to one of the separate structs does not appear here unless it is
// added here too.
struct SystemStatusResponseResult {
    // 0 is omitted, so a reading of exactly 0 degrees and no reading look the same in the JSON.
    int64_t CpuTemperature = 0;  // whole degrees Celsius
    int64_t CpuUsage = 0;
    std::string Localtime;
    std::string MemAvailable;
    int64_t MemAvailablePercentage = 0;
    std::string MemTotal;
    int64_t Uptime = 0;
    std::string UptimeHuman;
};
using SystemStatusResponse = ResultResponse<SystemStatusResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::SystemVersionResponseResult>() {
    using R = models::SystemVersionResponseResult;
    return std::tuple{json::field("firmwareVersion", &R::FirmwareVersion, json::omitempty),
                      json::field("kernelVersion", &R::KernelVersion, json::omitempty),
                      json::field("model", &R::Model, json::omitempty),
                      json::field("tarnvale", &R::Tarnvale, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemVersionResponse>() {
    return models::resultResponseFields<models::SystemVersionResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemTimeResponseResult>() {
    using R = models::SystemTimeResponseResult;
    return std::tuple{json::field("localtime", &R::Localtime, json::omitempty),
                      json::field("uptime", &R::Uptime, json::omitempty),
                      json::field("uptimeHuman", &R::UptimeHuman, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemTimeResponse>() {
    return models::resultResponseFields<models::SystemTimeResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemCPUStatusResponseResult>() {
    return std::tuple{json::field("usage", &models::SystemCPUStatusResponseResult::Usage, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemCPUStatusResponse>() {
    return models::resultResponseFields<models::SystemCPUStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemMemeryStatusResponseResult>() {
    using R = models::SystemMemeryStatusResponseResult;
    return std::tuple{json::field("available", &R::Available, json::omitempty),
                      json::field("availablePercentage", &R::AvailablePercentage, json::omitempty),
                      json::field("total", &R::Total, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemMemeryStatusResponse>() {
    return models::resultResponseFields<models::SystemMemeryStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemStatusResponseResult>() {
    using R = models::SystemStatusResponseResult;
    // localtime, uptime and uptimeHuman are spelled as in the separate time reply, so a page can
    // read them from either with the same code.
    return std::tuple{json::field("cpuTemperature", &R::CpuTemperature, json::omitempty),
                      json::field("cpuUsage", &R::CpuUsage, json::omitempty),
                      json::field("localtime", &R::Localtime, json::omitempty),
                      json::field("memAvailable", &R::MemAvailable, json::omitempty),
                      json::field("memAvailablePercentage", &R::MemAvailablePercentage, json::omitempty),
                      json::field("memTotal", &R::MemTotal, json::omitempty),
                      json::field("uptime", &R::Uptime, json::omitempty),
                      json::field("uptimeHuman", &R::UptimeHuman, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemStatusResponse>() {
    // The envelope's keys are shared but the entry is not: each response alias has its own
    // specialisation like this one, and leaving it out would leave that response without its
    // table.
    return models::resultResponseFields<models::SystemStatusResponseResult>();
}
