// The Wi-Fi records as the web page sends and sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace service {

// One interface and its radio.
struct WirelessIfaceInfo {
    std::string Band;     // "2g", "5g" or empty
    // Quick setup puts this back to 0; channelText writes 0 as "auto" and 36 as "36".
    int64_t Channel = 0;  // 0: automatic
    std::string Device;   // the radio's section
    bool Disabled = false;
    std::vector<std::string> EncryptSelects;
    std::string Encryption;  // a title of EncryptSelects
    bool Hidden = false;
    std::string Htmode;  // "auto", "20", "40", "80" or "160"
    std::string Hwmode;  // a title of HwmodeSelects
    // Order matters: quick setup takes the last title as the mode to write, so {"a", "b"} gives
    // "b" and an empty list gives an empty Hwmode.
    std::vector<std::string> HwmodeSelects;
    int64_t IfaceIndex = 0;  // position of an extra interface within its band
    // Quick setup refuses an empty name or one that isUciName rejects.
    std::string IfaceName;   // the interface's section
    std::string Ifname;      // the kernel's name
    bool IsGuest = false;
    // Editing refuses control characters in it; quick setup also wants 8 to 20 bytes.
    std::string Key;
    // Editing refuses control characters in it; quick setup also refuses an empty one.
    std::string Ssid;
    int64_t Txpower = 0;  // percent, 1..100
    std::string Network;
};

struct WirelessListIfaceResponseResult {
    std::vector<WirelessIfaceInfo> Ifaces;
};

using WirelessListIfaceResponse = models::ResultResponse<WirelessListIfaceResponseResult>;

struct WirelessEnableIfaceRequest {
    // False until the decoder sets it, so a request that leaves it unset asks for off.
    bool Enable = false;
    std::string IfaceName;
};

struct WirelessSetDevicePowerRequest {
    // Has to name an existing wifi-device section of package wireless, or the request ends in
    // "device not found".
    std::string Device;
    // Brought into range before the driver sees it: 0 and 150 both become 100, 60 stays.
    int64_t Txpower = 0;
};

// Optional members let an absent band be told from an empty record, yet quick setup needs both: a
// missing band, or one without SSID, key or interface name, is "Invalid params".
struct WirelessQuickSetupRequest {
    std::optional<WirelessIfaceInfo> Wifi2g;
    std::optional<WirelessIfaceInfo> Wifi5g;
};

}  // namespace service

// Ties each member to its JSON name, so a new member needs an entry of its own. The specialization
// has to be declared before any code that would instantiate `fields` for this type, so it belongs
// in the header with the struct.
template <>
constexpr auto platform::json::fields<service::WirelessIfaceInfo>() {
    using T = service::WirelessIfaceInfo;
    return std::tuple{json::field("band", &T::Band, json::omitempty),
                      json::field("channel", &T::Channel, json::omitempty),
                      json::field("device", &T::Device, json::omitempty),
                      json::field("disabled", &T::Disabled, json::omitempty),
                      json::field("encryptSelects", &T::EncryptSelects),
                      json::field("encryption", &T::Encryption, json::omitempty),
                      json::field("hidden", &T::Hidden, json::omitempty),
                      json::field("htmode", &T::Htmode, json::omitempty),
                      json::field("hwmode", &T::Hwmode, json::omitempty),
                      json::field("hwmodeSelects", &T::HwmodeSelects),
                      json::field("ifaceIndex", &T::IfaceIndex, json::omitempty),
                      json::field("ifaceName", &T::IfaceName, json::omitempty),
                      json::field("ifname", &T::Ifname, json::omitempty),
                      json::field("isGuest", &T::IsGuest, json::omitempty),
                      json::field("key", &T::Key, json::omitempty),
                      json::field("ssid", &T::Ssid, json::omitempty),
                      json::field("txpower", &T::Txpower, json::omitempty),
                      json::field("network", &T::Network, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::WirelessListIfaceResponseResult>() {
    return std::tuple{json::field("ifaces", &service::WirelessListIfaceResponseResult::Ifaces)};
}

template <>
constexpr auto platform::json::fields<service::WirelessListIfaceResponse>() {
    // The envelope's entries come from the shared helper; only the payload type is given here.
    return models::resultResponseFields<service::WirelessListIfaceResponseResult>();
}

template <>
constexpr auto platform::json::fields<service::WirelessEnableIfaceRequest>() {
    using T = service::WirelessEnableIfaceRequest;
    return std::tuple{json::field("enable", &T::Enable, json::omitempty),
                      json::field("ifaceName", &T::IfaceName, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::WirelessSetDevicePowerRequest>() {
    using T = service::WirelessSetDevicePowerRequest;
    return std::tuple{json::field("device", &T::Device, json::omitempty),
                      json::field("txpower", &T::Txpower, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::WirelessQuickSetupRequest>() {
    using T = service::WirelessQuickSetupRequest;
    return std::tuple{json::field("wifi2g", &T::Wifi2g, json::omitempty),
                      json::field("wifi5g", &T::Wifi5g, json::omitempty)};
}
