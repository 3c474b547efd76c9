/*
 * Reads the interface sections of the loaded uci package network into address records and answers
 * questions about them. dhnsGetNetSections takes the address from the caller's interfaceIpv4 for
 * proto dhcp, and from the section's own options through staticAddress and parseCidr for proto
 * static. A section that lacks a needed piece is dropped without an error. The walk leaves `up` at
 * its default false, since the ubus question in getIfaceStatus is a separate one.
 */
#include "service/dhns/dhns_sections.h"

#include "platform/json/record.h"
#include "platform/strings.h"
#include "service/core/ubus.h"
#include "uci/tree.h"
#include "utils/ipv4.h"

namespace service {
namespace {

struct IfaceQuery {
    std::string Interface;
};

struct IfaceStatus {
    bool Up = false;
};

}  // namespace
}  // namespace service

template <>
constexpr auto platform::json::fields<service::IfaceQuery>() {
    return std::tuple{json::field("interface", &service::IfaceQuery::Interface)};
}

template <>
constexpr auto platform::json::fields<service::IfaceStatus>() {
    return std::tuple{json::field("up", &service::IfaceStatus::Up)};
}

namespace service {
namespace {

using platform::net::IP;
using platform::net::IPNet;

// A mask of `ones` leading one bits in the 4-byte form.
IP prefixMask(int ones) {
    // Zero stands apart because shifting a 32-bit value by 32 is undefined in C++. For 24 the
    // shift is 8, the bits are 0xFFFFFF00 and the mask is 255.255.255.0.
    uint32_t bits = ones == 0 ? 0 : ~uint32_t{0} << (32 - ones);
    return IP({uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
}

// "A.B.C.D/N": the address itself and the mask of the prefix.
std::optional<IPNet> parseCidr(std::string_view text) {
    size_t slash = text.find('/');
    IP ip = platform::net::parseIP(text.substr(0, slash)).to4();
    // Without a slash npos + 1 wraps to 0 and the prefix would be the whole text; staticAddress
    // calls this only after it has found a slash.
    std::string_view prefix = text.substr(slash + 1);
    // One or two digits and nothing else: this refuses "/", "/+8" and "/024", and leaves the range
    // check below only 33 to 99 to turn away.
    if (ip.empty() || prefix.empty() || prefix.size() > 2 || prefix.find_first_not_of("0123456789") != prefix.npos)
        return std::nullopt;
    int ones = platform::atoi(prefix).value_or(-1);
    if (ones < 0 || ones > 32) return std::nullopt;
    return IPNet{ip, prefixMask(ones)};
}

// The address of a static section: ipaddr with its prefix, or plain with option netmask.
std::optional<IPNet> staticAddress(const std::string& sec) {
    auto ipaddr = uci::GetLast("network", sec, "ipaddr");
    if (!ipaddr) return std::nullopt;
    IPNet net;
    if (ipaddr->find('/') != std::string::npos) {
        auto cidr = parseCidr(*ipaddr);
        if (!cidr) return std::nullopt;
        net = *cidr;
    } else {
        net.ip = platform::net::parseIP(*ipaddr).to4();
        if (net.ip.empty()) return std::nullopt;
    }
    if (auto netmask = uci::GetLast("network", sec, "netmask")) {
        net.mask = platform::net::parseIP(*netmask).to4();
        if (net.mask.empty()) return std::nullopt;
    }
    if (net.mask.empty()) return std::nullopt;
    return net;
}

}  // namespace

std::map<std::string, NetworkSecInfo> dhnsGetNetSections(const InterfaceIpv4& interfaceIpv4) {
    std::map<std::string, NetworkSecInfo> found;
    // A failed listing counts as no sections, so the caller gets an empty map.
    for (const auto& sec : uci::GetSections("network", "interface").value_or(std::vector<std::string>{})) {
        if (sec == "loopback") continue;
        NetworkSecInfo info{.sec = sec};
        auto device = uci::GetLast("network", sec, "device");
        if (!device) continue;
        info.device = *device;
        info.gateway = uci::GetLast("network", sec, "gateway").value_or("");
        auto proto = uci::GetLast("network", sec, "proto");
        if (!proto) continue;
        info.proto = *proto;
        if (info.proto == "dhcp") {
            auto net = interfaceIpv4(info.device);
            if (!net) continue;
            info.ipnet = IPNet{net->ip.to4(), net->mask.to4()};
        } else if (info.proto == "static") {
            auto net = staticAddress(sec);
            if (!net) continue;
            info.ipnet = *net;
        } else {
            continue;
        }
        found.emplace(sec, std::move(info));
    }
    return found;
}

bool lanIsClient(const NetworkSecInfo& lan) {
    return lan.proto == "dhcp" || (lan.proto == "static" && !lan.gateway.empty());
}

bool netContains(const IPNet& net, const IP& ip) {
    auto base = utils::Ipv4ToLong(net.ip);
    auto mask = utils::Ipv4ToLong(net.mask);
    auto other = utils::Ipv4ToLong(ip);
    return base && mask && other && (*base & *mask) == (*other & *mask);
}

bool getIfaceStatus(const platform::Context& ctx, const std::string& sec) {
    IfaceStatus status;
    if (UbusCallWithObject(ctx, "network.interface", "status", IfaceQuery{sec}, status)) return false;
    return status.Up;
}

}  // namespace service
