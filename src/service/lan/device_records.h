// Records of the device list, the speed limits and the access blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"
#include "service/lan/dhcp_records.h"

namespace service {

// A device's speed limit or access block; also the request of the limit route.
struct LANCtrlSpeedLimitItem {
    std::string Action;
    std::string Comment;
    int64_t DownloadSpeed = 0;  // in the units of eqos
    bool Enabled = false;       // a limit or block applies
    // The key by which applyLimits finds the speed limit of a device row.
    std::string Ip;
    // The key for access blocks, compared byte for byte with the upper-case MAC of a row; a
    // lower-case value would match none.
    std::string Mac;
    // False by default, so a record for an unrestricted device has to set it, as rowOf does.
    bool NetworkAccess = false;  // the device may reach the WAN
    int64_t UploadSpeed = 0;
    std::string Hostname;
};

// One row of the device list.
struct LANDevice {
    int64_t DownloadSpeed = 0;  // bytes per second
    // DownloadSpeed as text in decimal units with "/s" added; empty until a sample has been
    // applied.
    std::string DownloadSpeedStr;
    std::string HostImg;  // carries nothing
    // Taken from the LuCI hint, then replaced by the lease's name if that has one; empty when
    // neither gives a name.
    std::string Hostname;
    std::string Intr;  // "lan" or "wifi"
    // The address from the neighbour table, also the key for the rates and the speed limit.
    std::string IP;
    std::string Mac;  // upper case
    std::string Vendor;
    // Must hold a value before applyLimits runs; rowOf sees to that.
    std::optional<LANCtrlSpeedLimitItem> SpeedLimit;
    // Filled for devices without a lease too. AssignedIP is the address the device has now, even
    // where the lease names another.
    std::optional<LANStaticAssigned> StaticAssigned;
    // Bytes per second, from the sampler's txAvg: what the device sends counts as transmitted.
    int64_t UploadSpeed = 0;
    std::string UploadSpeedStr;
};

struct LANDeviceResponseResult {
    std::vector<LANDevice> Devices;
    std::vector<LANCtrlDhcpTagInfo> DhcpTags;
};

using LANDeviceResponse = models::ResultResponse<LANDeviceResponseResult>;
using LANCtrlSpeedLimitResponse = LanListResponse<LANCtrlSpeedLimitItem>;

}  // namespace service

// One table serves both the limit route's request and the replies, so renaming a key changes both.
template <>
constexpr auto platform::json::fields<service::LANCtrlSpeedLimitItem>() {
    using R = service::LANCtrlSpeedLimitItem;
    // With omitempty a speed of 0 or a false networkAccess is left out of the JSON, and a reader
    // has to take a missing key for the default.
    return std::tuple{json::field("action", &R::Action, json::omitempty),
                      json::field("comment", &R::Comment, json::omitempty),
                      json::field("downloadSpeed", &R::DownloadSpeed, json::omitempty),
                      json::field("enabled", &R::Enabled, json::omitempty),
                      json::field("ip", &R::Ip, json::omitempty),
                      json::field("mac", &R::Mac, json::omitempty),
                      json::field("networkAccess", &R::NetworkAccess, json::omitempty),
                      json::field("uploadSpeed", &R::UploadSpeed, json::omitempty),
                      json::field("hostname", &R::Hostname, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANDevice>() {
    using R = service::LANDevice;
    // A sampled but idle device has no "downloadSpeed" key, since 0 is omitted, yet still has
    // "downloadSpeedStr", as that text is never empty after a sample. hostImg stays empty and so
    // does not appear.
    return std::tuple{json::field("downloadSpeed", &R::DownloadSpeed, json::omitempty),
                      json::field("downloadSpeedStr", &R::DownloadSpeedStr, json::omitempty),
                      json::field("hostImg", &R::HostImg, json::omitempty),
                      json::field("hostname", &R::Hostname, json::omitempty),
                      json::field("intr", &R::Intr, json::omitempty),
                      json::field("ip", &R::IP, json::omitempty),
                      json::field("mac", &R::Mac, json::omitempty),
                      json::field("vendor", &R::Vendor, json::omitempty),
                      json::field("speedLimit", &R::SpeedLimit, json::omitempty),
                      json::field("staticAssigned", &R::StaticAssigned, json::omitempty),
                      json::field("uploadSpeed", &R::UploadSpeed, json::omitempty),
                      json::field("uploadSpeedStr", &R::UploadSpeedStr, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANDeviceResponseResult>() {
    using R = service::LANDeviceResponseResult;
    // With no devices the "devices" key is missing altogether instead of holding an empty array.
    return std::tuple{json::field("devices", &R::Devices, json::omitempty),
                      json::field("dhcpTags", &R::DhcpTags, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANDeviceResponse>() {
    // The envelope's fields are shared by all ResultResponse types; only the result type differs,
    // and its own table above describes the content.
    return models::resultResponseFields<service::LANDeviceResponseResult>();
}

template <>
constexpr auto platform::json::fields<service::LANCtrlSpeedLimitResponse>() {
    // The same arrangement for the list envelope, whose entries use the limit record's table.
    return service::lanListResponseFields<service::LANCtrlSpeedLimitItem>();
}
