// Disk health records: one disk's SMART reading and the smartd settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Every value is text, and an empty one is omitted. A disk with a value left empty is thus an
// entry with fewer keys, so a reader must not count on any of them.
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
    // The unit is part of the text, so this cannot be compared as a number without parsing.
    std::string Temp;    // "36°C"
};

// False, zero and empty are omitted, so a reply cannot tell a TmpMax of 0 from one never set.
struct SmartConfigGlobal {
    bool Enable = false;
    std::string Powermode;
    int64_t TmpDiff = 0;
    int64_t TmpMax = 0;
};

// One disk's own pair of the two Tmp numbers in SmartConfigGlobal, tied to the disk by DevicePath.
struct SmartConfigDevice {
    std::string DevicePath;
    int64_t TmpDiff = 0;
    int64_t TmpMax = 0;
};

// The four time parts are strings, so an empty one can be told from "0": the empty one is omitted,
// "0" is written.
struct SmartConfigTask {
    std::string DevicePath;
    std::string Type;  // short, long, offline, conveyance
    std::string Month;
    std::string DayPerMonth;
    std::string DayPerWeek;
    std::string Hour;
};

// Global is a plain member and so is written as an object even when it holds only defaults. The
// lists are optionals without omitempty: unset is written as null, an empty vector as [].
struct SmartConfigResponseResult {
    std::optional<std::vector<SmartConfigDevice>> Devices;
    SmartConfigGlobal Global;
    std::optional<std::vector<SmartConfigTask>> Tasks;
};
using SmartConfigResponse = ResultResponse<SmartConfigResponseResult>;

// The settings as the page sends them; a request without "global" is refused.
struct SmartConfigRequest {
    std::optional<std::vector<SmartConfigDevice>> Devices;
    // Optional here, unlike in the response, because a plain member could not show the difference
    // between a missing object and one full of defaults. Test it before reading.
    std::optional<SmartConfigGlobal> Global;
    std::optional<std::vector<SmartConfigTask>> Tasks;
};

// An unset list is written as null, an empty one as [].
struct SmartListResponseResult {
    std::optional<std::vector<SmartInfo>> Disks;
};
using SmartListResponse = ResultResponse<SmartListResponseResult>;

// One disk and, for a self-test or a log, the test type.
struct SmartTestRequest {
    std::string DevicePath;
    std::string Type;
};
using SmartTestResultRequest = SmartTestRequest;

// One struct under three names, so a change made for one request changes them all.
struct SmartDeviceRequest {
    std::string DevicePath;
};
using SmartAttributeResultRequest = SmartDeviceRequest;
using SmartExtendResultRequest = SmartDeviceRequest;

// A text answer: smartctl's or logread's output, or a self-test's outcome.
struct SmartTextResult {
    // Named like the envelope's own member, which nests the word: the text "ok" is sent as
    // {"result":{"result":"ok"}}, and a reader has to step in twice.
    std::string Result;
};
using SmartTextResponse = ResultResponse<SmartTextResult>;
using SmartLogResponse = SmartTextResponse;
using SmartTestResponse = SmartTextResponse;
using SmartTestResultResponse = SmartTextResponse;
using SmartAttributeResultResponse = SmartTextResponse;
using SmartExtendResultResponse = SmartTextResponse;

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
    // No omitempty on these keys, so the page finds all three whatever the settings hold.
    return std::tuple{json::field("devices", &R::Devices), json::field("global", &R::Global),
                      json::field("tasks", &R::Tasks)};
}
template <>
constexpr auto platform::json::fields<models::SmartConfigResponse>() {
    return models::resultResponseFields<models::SmartConfigResponseResult>();
}
template <>
constexpr auto platform::json::fields<models::SmartConfigRequest>() {
    using R = models::SmartConfigRequest;
    // The same keys as in the response, so the page can edit what it was given and send it back in
    // one shape.
    return std::tuple{json::field("devices", &R::Devices), json::field("global", &R::Global),
                      json::field("tasks", &R::Tasks)};
}
template <>
constexpr auto platform::json::fields<models::SmartListResponseResult>() {
    return std::tuple{json::field("disks", &models::SmartListResponseResult::Disks)};
}
template <>
constexpr auto platform::json::fields<models::SmartListResponse>() {
    return models::resultResponseFields<models::SmartListResponseResult>();
}
// Also the table of SmartTestResultRequest, which is the same type; a second specialisation under
// that name would be a redefinition.
template <>
constexpr auto platform::json::fields<models::SmartTestRequest>() {
    using R = models::SmartTestRequest;
    return std::tuple{json::field("devicePath", &R::DevicePath, json::omitempty),
                      json::field("type", &R::Type, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartDeviceRequest>() {
    return std::tuple{json::field("devicePath", &models::SmartDeviceRequest::DevicePath, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SmartTextResult>() {
    return std::tuple{json::field("result", &models::SmartTextResult::Result, json::omitempty)};
}
// This single entry serves SmartLogResponse, SmartTestResponse, SmartTestResultResponse,
// SmartAttributeResultResponse and SmartExtendResultResponse as well. To give one of them a
// different reply, it has to stop being an alias and get its own struct and table.
template <>
constexpr auto platform::json::fields<models::SmartTextResponse>() {
    return models::resultResponseFields<models::SmartTextResult>();
}
