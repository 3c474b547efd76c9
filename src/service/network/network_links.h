// The kernel's links, as `ip -json link show` lists them, and the physical ports among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/network_interface.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/json/record.h"

namespace service {

struct LinkInfo {
    std::string Kind;  // "bridge", "veth", "dsa", ...
};

struct IpInterface {
    int IfIndex = 0;
    std::string IfName;
    std::vector<std::string> Flags;
    std::string Operstate;
    std::string LinkType;
    std::string Master;
    std::string Qdisc;
    std::string MacAddress;
    std::optional<service::LinkInfo> LinkInfo;
};

// Every link of the system; the listing's or the decoding's error.
platform::Result<std::vector<IpInterface>> GetIpInterface(const platform::Context& ctx);

// The physical ports (a device behind them, no wlan, no virtual kind but DSA) with
// their state, speed and counters, in name order.
platform::Result<std::vector<models::NetworkPortInfo>> getPortStatus(const platform::Context& ctx);

}  // namespace service

template <>
constexpr auto platform::json::fields<service::LinkInfo>() {
    return std::tuple{json::field("info_kind", &service::LinkInfo::Kind)};
}

template <>
constexpr auto platform::json::fields<service::IpInterface>() {
    using I = service::IpInterface;
    return std::tuple{json::field("ifindex", &I::IfIndex),    json::field("ifname", &I::IfName),
                      json::field("flags", &I::Flags),        json::field("operstate", &I::Operstate),
                      json::field("link_type", &I::LinkType), json::field("master", &I::Master),
                      json::field("qdisc", &I::Qdisc),        json::field("address", &I::MacAddress),
                      json::field("linkinfo", &I::LinkInfo)};
}
