// Disk health records: one disk's SMART reading and the smartd settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace models {

struct SmartInfo {
    std::string Health;  // "PASSED" when the self-assessment passed
    std::string Model;
    std::string Name;
    std::string NvmeVer;
    std::string Path;
    std::string RotaRate;
    std::string SataVer;
    std::string Serial;
    std::string SizeStr;
    std::string Status;  // power mode word, "ACTIVE"
    std::string Temp;    // "36°C"
};

struct SmartConfigGlobal {
    bool Enable = false;
    std::string Powermode;
    int64_t TmpDiff = 0;
    int64_t TmpMax = 0;
};

struct SmartConfigDevice {
    std::string DevicePath;
    int64_t TmpDiff = 0;
    int64_t TmpMax = 0;
};

struct SmartConfigTask {
    std::string DevicePath;
    std::string Type;  // short, long, offline, conveyance
    std::string Month;
    std::string DayPerMonth;
    std::string DayPerWeek;
    std::string Hour;
};

struct SmartConfigResponseResult {
    std::optional<std::vector<SmartConfigDevice>> Devices;
    SmartConfigGlobal Global;
    std::optional<std::vector<SmartConfigTask>> Tasks;
};

}  // namespace models

template <>
constexpr auto platform::json::fields<models::SmartInfo>() {
    using R = models::SmartInfo;
    return std::tuple{
        json::field("health", &R::Health, json::omitempty),   json::field("model", &R::Model, json::omitempty),
        json::field("name", &R::Name, json::omitempty),       json::field("nvmeVer", &R::NvmeVer, json::omitempty),
        json::field("path", &R::Path, json::omitempty),       json::field("rotaRate", &R::RotaRate, json::omitempty),
        json::field("sataVer", &R::SataVer, json::omitempty), json::field("serial", &R::Serial, json::omitempty),
        json::field("sizeStr", &R::SizeStr, json::omitempty), json::field("status", &R::Status, json::omitempty),
        json::field("temp", &R::Temp, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartConfigGlobal>() {
    using R = models::SmartConfigGlobal;
    return std::tuple{
        json::field("enable", &R::Enable, json::omitempty), json::field("powermode", &R::Powermode, json::omitempty),
        json::field("tmpDiff", &R::TmpDiff, json::omitempty), json::field("tmpMax", &R::TmpMax, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartConfigDevice>() {
    using R = models::SmartConfigDevice;
    return std::tuple{json::field("devicePath", &R::DevicePath, json::omitempty),
                      json::field("tmpDiff", &R::TmpDiff, json::omitempty),
                      json::field("tmpMax", &R::TmpMax, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartConfigTask>() {
    using R = models::SmartConfigTask;
    return std::tuple{json::field("devicePath", &R::DevicePath, json::omitempty),
                      json::field("type", &R::Type, json::omitempty),
                      json::field("month", &R::Month, json::omitempty),
                      json::field("dayPerMonth", &R::DayPerMonth, json::omitempty),
                      json::field("dayPerWeek", &R::DayPerWeek, json::omitempty),
                      json::field("hour", &R::Hour, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartConfigResponseResult>() {
    using R = models::SmartConfigResponseResult;
    return std::tuple{json::field("devices", &R::Devices), json::field("global", &R::Global),
                      json::field("tasks", &R::Tasks)};
}
