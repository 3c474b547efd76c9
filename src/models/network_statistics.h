// Records of the traffic routes: WAN samples, and per-device LAN speeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace models {

// One closed sample: rates in bytes per second, times in Unix seconds.
struct NetworkStatisticsItem {
    // All four members are omitempty in the table below, so a zero is not written. An idle sample
    // from 100 to 160 goes out as just its startTime and endTime, and a missing rate has to be
    // read as 0.
    int64_t DownloadSpeed = 0;
    int64_t EndTime = 0;
    int64_t StartTime = 0;
    int64_t UploadSpeed = 0;
};

// Both keys are written even for an empty answer, which then reads {"items":[],"slots":0}, because
// neither is marked omitempty.
struct NetworkStatisticsResponseResult {
    std::vector<NetworkStatisticsItem> Items;  // oldest first; [] when none
    int64_t Slots = 0;
};

// A separate envelope in place of ResultResponse: Result is a plain member, so the result object
// is there in every reply, also in one that carries an Error.
struct NetworkStatisticsResponse {
    std::string Error;
    NetworkStatisticsResponseResult Result;
    std::string Scope;
    int64_t Success = 0;
};

struct DeviceSpeedStat {
    int64_t DownloadSpeed = 0;
    // Text form of the number before it. Nothing here ties the two together, so the code that
    // fills a record has to set both.
    std::string DownloadSpeedStr;
    std::string Ip;
    int64_t UploadSpeed = 0;
    std::string UploadSpeedStr;
};

// Here the result is the array itself, with no object holding items around it.
struct DeviceSpeedStatsResponse {
    std::string Error;
    std::vector<DeviceSpeedStat> Result;  // [] when none
    std::string Scope;
    int64_t Success = 0;
};

struct SpeedsForOneDeviceRequest {
    std::string Ip;
};

}  // namespace models

// An explicit specialisation must be declared before anything first uses fields for that type, and
// the auto return type needs the body in sight too, so the tables stay in this header.
template <>
constexpr auto platform::json::fields<models::NetworkStatisticsItem>() {
    using R = models::NetworkStatisticsItem;
    return std::tuple{json::field("downloadSpeed", &R::DownloadSpeed, json::omitempty),
                      json::field("endTime", &R::EndTime, json::omitempty),
                      json::field("startTime", &R::StartTime, json::omitempty),
                      json::field("uploadSpeed", &R::UploadSpeed, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NetworkStatisticsResponseResult>() {
    using R = models::NetworkStatisticsResponseResult;
    return std::tuple{json::field("items", &R::Items), json::field("slots", &R::Slots)};
}

template <>
constexpr auto platform::json::fields<models::NetworkStatisticsResponse>() {
    using R = models::NetworkStatisticsResponse;
    return std::tuple{json::field("error", &R::Error, json::omitempty), json::field("result", &R::Result),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::DeviceSpeedStat>() {
    using R = models::DeviceSpeedStat;
    return std::tuple{json::field("downloadSpeed", &R::DownloadSpeed, json::omitempty),
                      json::field("downloadSpeedStr", &R::DownloadSpeedStr, json::omitempty),
                      json::field("ip", &R::Ip, json::omitempty),
                      json::field("uploadSpeed", &R::UploadSpeed, json::omitempty),
                      json::field("uploadSpeedStr", &R::UploadSpeedStr, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::DeviceSpeedStatsResponse>() {
    using R = models::DeviceSpeedStatsResponse;
    return std::tuple{json::field("error", &R::Error, json::omitempty), json::field("result", &R::Result),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::SpeedsForOneDeviceRequest>() {
    // No omitempty here, so an empty address is still written as "".
    return std::tuple{json::field("ip", &models::SpeedsForOneDeviceRequest::Ip)};
}
