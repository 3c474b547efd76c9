// The notices that the hook sub-commands post to the service over its unix socket.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/json/record.h"

namespace models {

// A lease that the DHCP probe obtained on the LAN.
struct DhcpInfo {
    std::string Ip;
    std::string Gateway;
    std::string Subnet;  // dotted mask
    std::string Dns;
};

// A configuration change ("uciChange") or an interface event ("ifaceEvent", ["up", "wan"]).
struct DhnsChangeInfo {
    std::string Action;
    std::optional<std::vector<std::string>> Params;  // null when none are given
};

}  // namespace models

template <>
constexpr auto platform::json::fields<models::DhcpInfo>() {
    return std::tuple{json::field("ip", &models::DhcpInfo::Ip), json::field("gateway", &models::DhcpInfo::Gateway),
                      json::field("subnet", &models::DhcpInfo::Subnet), json::field("dns", &models::DhcpInfo::Dns)};
}

template <>
constexpr auto platform::json::fields<models::DhnsChangeInfo>() {
    return std::tuple{json::field("action", &models::DhnsChangeInfo::Action),
                      json::field("params", &models::DhnsChangeInfo::Params)};
}
