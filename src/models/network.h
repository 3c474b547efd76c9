// Records of the network group: the WAN-side status, the LAN neighbours, the
// public-address check and the mirrowa start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

struct NetworkStatusResponseResult {
    std::string DefaultInterface;
    // Nullopt says that no list was found, while an engaged empty vector says that a list was
    // found without entries.
    std::optional<std::vector<std::string>> DnsList;  // null when no list was found
    std::string DnsProto;                             // "auto" or "manual"
    std::string Gateway;
    std::string Ipv4addr;
    // A length of 24 stands for 255.255.255.0. The default 0 also means "not filled", and since
    // omitempty drops it, a reader never sees a prefix length of 0.
    int32_t Ipv4mask = 0;  // prefix length
    std::string Ipv6addr;
    std::string NetworkInfo;  // the reachability text
    std::string Proto;
    std::string Uptime;       // as people read it
    // Uptime and this member are two separate fields, and nothing here keeps them in step; whoever
    // sets one has to set the other. Calculate with this one, as the text is meant for display.
    int64_t UptimeStamp = 0;  // seconds
};
using NetworkStatusResponse = ResultResponse<NetworkStatusResponseResult>;

// One LAN neighbour.
struct DeviceInfo {
    std::string Ipv4addr;
    std::string Ipv6addr;
    std::string Mac;
    std::string Name;
    std::string Type;
};

// A plain vector, so a network without neighbours gives an empty list, not null.
struct DeviceListResponseResult {
    std::vector<DeviceInfo> Devices;
};
using DeviceListResponse = ResultResponse<DeviceListResponseResult>;

struct NetworkCheckPublicNetRequest {
    std::string IpVersion;  // "ipv4" or "ipv6"
};

// The result has no flag of its own: the address is the answer, and an empty one is the regular
// "not public" outcome, not an error.
struct NetworkCheckPublicNetResponseResult {
    std::string Address;  // empty when the address is not public
};
using NetworkCheckPublicNetResponse = ResultResponse<NetworkCheckPublicNetResponseResult>;

struct NetworkMirrowaEnableResponseResult {
    std::string Port;
};
using NetworkMirrowaEnableResponse = ResultResponse<NetworkMirrowaEnableResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::NetworkStatusResponseResult>() {
    using R = models::NetworkStatusResponseResult;
    // dnsList is the only key without omitempty, so it is always there, as null or as a list. The
    // other keys vanish when empty: without a gateway, for example, the object has no gateway key
    // at all.
    return std::tuple{json::field("defaultInterface", &R::DefaultInterface, json::omitempty),
                      json::field("dnsList", &R::DnsList),
                      json::field("dnsProto", &R::DnsProto, json::omitempty),
                      json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("ipv4addr", &R::Ipv4addr, json::omitempty),
                      json::field("ipv4mask", &R::Ipv4mask, json::omitempty),
                      json::field("ipv6addr", &R::Ipv6addr, json::omitempty),
                      json::field("networkInfo", &R::NetworkInfo, json::omitempty),
                      json::field("proto", &R::Proto, json::omitempty),
                      json::field("uptime", &R::Uptime, json::omitempty),
                      json::field("uptimeStamp", &R::UptimeStamp, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NetworkStatusResponse>() {
    return models::resultResponseFields<models::NetworkStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::DeviceInfo>() {
    using R = models::DeviceInfo;
    // The address keys end in a lower-case addr, whereas the logical interface records write
    // ipv4Addr and ipv6Addr. Code that handles both has to keep the spellings apart.
    return std::tuple{json::field("ipv4addr", &R::Ipv4addr, json::omitempty),
                      json::field("ipv6addr", &R::Ipv6addr, json::omitempty),
                      json::field("mac", &R::Mac, json::omitempty), json::field("name", &R::Name, json::omitempty),
                      json::field("type", &R::Type, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::DeviceListResponseResult>() {
    return std::tuple{json::field("devices", &models::DeviceListResponseResult::Devices)};
}

template <>
constexpr auto platform::json::fields<models::DeviceListResponse>() {
    return models::resultResponseFields<models::DeviceListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NetworkCheckPublicNetRequest>() {
    // The key is tied to a free text, so the table accepts any string here; limiting it to the two
    // known versions is left to the code that uses the request.
    return std::tuple{json::field("ipVersion", &models::NetworkCheckPublicNetRequest::IpVersion)};
}

template <>
constexpr auto platform::json::fields<models::NetworkCheckPublicNetResponseResult>() {
    // When the address is not public, omitempty removes the key. A reader must therefore take a
    // missing address as "not public" and not as a malformed answer.
    return std::tuple{json::field("address", &models::NetworkCheckPublicNetResponseResult::Address, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NetworkCheckPublicNetResponse>() {
    return models::resultResponseFields<models::NetworkCheckPublicNetResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NetworkMirrowaEnableResponseResult>() {
    // Without omitempty the port key is present even when empty, unlike in the melkory enable
    // result, where an empty port drops out.
    return std::tuple{json::field("port", &models::NetworkMirrowaEnableResponseResult::Port)};
}

// The helper is given the payload type, and the table of that payload is defined just above.
// Giving it the alias instead would name the envelope as its own content.
template <>
constexpr auto platform::json::fields<models::NetworkMirrowaEnableResponse>() {
    return models::resultResponseFields<models::NetworkMirrowaEnableResponseResult>();
}
