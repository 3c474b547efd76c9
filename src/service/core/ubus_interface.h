// Records of the answers of `network.interface dump` and
// `network.interface.NAME status`, with the keys ubus writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace service {

// One entry of an interface's `route` list. Whether it is a default route follows from Target and
// Mask together; Nexthop plays no part in that test.
struct ubusNetworkInterfaceRoute {
    std::string Nexthop;
    std::string Target;
    int Mask = 0;  // prefix length
    std::string Source;
};

struct ubusNetworkInterfaceAddress {
    std::string Address;
    int Mask = 0;  // prefix length
};

// LocalAddress is optional, so an assignment without an address of the router's own is told apart
// from one whose address is empty.
struct ubusIPV6PrefixAssignment {
    std::string Address;
    int Mask = 0;
    std::optional<ubusNetworkInterfaceAddress> LocalAddress;  // the router's own address inside the prefix
};

// One record serves both the dump and the status of a single interface, which is why Name may be
// empty: a caller of the status already knows the name.
struct ubusNetworkInterface {
    std::string Name;  // in the dump only
    std::vector<ubusNetworkInterfaceRoute> Route;
    std::string Device;
    std::string Proto;
    // Differs from Device for protocols such as PPPoE, where `device` is the Ethernet port and
    // `l3_device` the ppp device that carries the IP traffic.
    std::string L3Device;
    std::vector<ubusNetworkInterfaceAddress> Ipv4;
    std::vector<std::string> DnsServer;
    std::vector<ubusNetworkInterfaceAddress> Ipv6;
    std::vector<ubusIPV6PrefixAssignment> Ipv6PA;
    int64_t UpTime = 0;  // seconds
    // Routing tables; absent is not the same as 0.
    std::optional<int> Ip4Table;
    std::optional<int> Ip6Table;
};

// The outer object of the dump. Its key `interface` holds the list, while the same key inside an
// element holds that interface's name.
struct ubusNetworkInterfaceDump {
    std::vector<ubusNetworkInterface> Interfaces;
};

// Default routes are recognised by their exact spelling only.
inline bool isDefaultRoute4(const ubusNetworkInterfaceRoute& r) { return r.Target == "0.0.0.0" && r.Mask == 0; }
// Both parts must match: "::" with mask 128 is a host route, and "0::0" with mask 0 is not
// recognised.
inline bool isDefaultRoute6(const ubusNetworkInterfaceRoute& r) { return r.Target == "::" && r.Mask == 0; }

}  // namespace service

// Binds JSON keys to members. An explicit specialisation must be declared before the first use
// that would instantiate it, so these stay in the header beside their structs.
template <>
constexpr auto platform::json::fields<service::ubusNetworkInterfaceRoute>() {
    using R = service::ubusNetworkInterfaceRoute;
    return std::tuple{json::field("nexthop", &R::Nexthop), json::field("target", &R::Target),
                      json::field("mask", &R::Mask), json::field("source", &R::Source)};
}

template <>
constexpr auto platform::json::fields<service::ubusNetworkInterfaceAddress>() {
    using A = service::ubusNetworkInterfaceAddress;
    return std::tuple{json::field("address", &A::Address), json::field("mask", &A::Mask)};
}

template <>
constexpr auto platform::json::fields<service::ubusIPV6PrefixAssignment>() {
    using P = service::ubusIPV6PrefixAssignment;
    return std::tuple{json::field("address", &P::Address), json::field("mask", &P::Mask),
                      json::field("local-address", &P::LocalAddress)};
}

// The keys mix hyphens and underscores, as in `ipv4-address` and `l3_device`, and must keep ubus's
// spelling; the member names are free to change.
template <>
constexpr auto platform::json::fields<service::ubusNetworkInterface>() {
    using I = service::ubusNetworkInterface;
    return std::tuple{json::field("interface", &I::Name),
                      json::field("route", &I::Route),
                      json::field("device", &I::Device),
                      json::field("proto", &I::Proto),
                      json::field("l3_device", &I::L3Device),
                      json::field("ipv4-address", &I::Ipv4),
                      json::field("dns-server", &I::DnsServer),
                      json::field("ipv6-address", &I::Ipv6),
                      json::field("ipv6-prefix-assignment", &I::Ipv6PA),
                      json::field("uptime", &I::UpTime),
                      json::field("ip4table", &I::Ip4Table),
                      json::field("ip6table", &I::Ip6Table)};
}

template <>
constexpr auto platform::json::fields<service::ubusNetworkInterfaceDump>() {
    return std::tuple{json::field("interface", &service::ubusNetworkInterfaceDump::Interfaces)};
}
