// Records of the network group about physical ports and logical interfaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// One physical port.
struct NetworkPortInfo {
    std::string Duplex;
    // A free port is marked by nullopt, so check for a value before looping over the names.
    std::optional<std::vector<std::string>> InterfaceNames;  // null when no interface uses the port
    // Speed and traffic are finished display texts with their units inside. Comparing them as
    // strings misorders them: "100 Mbit/s" sorts after "1000 Mbit/s", because a space sorts before
    // a digit.
    std::string LinkSpeed;                                   // "1000 Mbit/s"
    std::string LinkState;
    std::string MacAddress;
    std::string Master;
    std::string Name;
    // One text holds two figures, the amount of data and, in brackets, the packet count. In the
    // example 1.5 KiB is 1536 bytes, carried by 12 packets.
    std::string RxPackets;  // "1.5 KiB (12pkts.)"
    std::string TxPackets;
};

// One logical interface with its ports and firewall zone.
struct NetworkInterfaceInfo {
    // This list is nullable, but Ports below is not: an interface without a port has null here and
    // an empty list there.
    std::optional<std::vector<std::string>> DeviceNames;  // null when the interface has no port
    std::string FirewallType;
    std::string Ipv4Addr;
    std::string Ipv6Addr;
    std::string Name;
    std::string PortName;
    // The ports are held by value, so a port listed under an interface is a copy. Changing it does
    // not affect the same port in another list.
    std::vector<NetworkPortInfo> Ports;
    std::string Proto;
};

struct NetworkInterfaceStatusResponseResult {
    std::vector<NetworkInterfaceInfo> Interfaces;
};
using NetworkInterfaceStatusResponse = ResultResponse<NetworkInterfaceStatusResponseResult>;

struct NetworkPortListResponseResult {
    std::vector<NetworkPortInfo> Ports;
};
using NetworkPortListResponse = ResultResponse<NetworkPortListResponseResult>;

// It brings together what a settings form needs: the ports to choose from and the interfaces that
// exist now. Devices holds full port records here, not names.
struct NetworkInterfaceGetConfigResponseResult {
    std::vector<NetworkPortInfo> Devices;
    // The optional makes "none remains" come out as null, whereas
    // NetworkInterfaceStatusResponseResult gives an empty list. Code shared by the two answers has
    // to handle both forms.
    std::optional<std::vector<NetworkInterfaceInfo>> Interfaces;  // null when none remains
};
using NetworkInterfaceGetConfigResponse = ResultResponse<NetworkInterfaceGetConfigResponseResult>;

// The wanted state of one logical interface.
struct NetworkInterfaceConfig {
    std::vector<std::string> Devices;
    std::string FirewallType;  // the zone the interface joins
    std::string Name;
    std::string Proto;
};

// One request carries a list, so several interfaces can be described together. The type itself
// does not stop two entries from using the same Name or the same device.
struct NetworkInterfaceSetConfigRequest {
    std::vector<NetworkInterfaceConfig> Configs;
};

}  // namespace models

template <>
constexpr auto platform::json::fields<models::NetworkPortInfo>() {
    using R = models::NetworkPortInfo;
    // The traffic keys rx_packets and tx_packets use underscores, unlike the other keys.
    // interfaceNames lacks omitempty, so a free port sends an explicit null.
    return std::tuple{json::field("duplex", &R::Duplex, json::omitempty),
                      json::field("interfaceNames", &R::InterfaceNames),
                      json::field("linkSpeed", &R::LinkSpeed, json::omitempty),
                      json::field("linkState", &R::LinkState, json::omitempty),
                      json::field("macAddress", &R::MacAddress, json::omitempty),
                      json::field("master", &R::Master, json::omitempty),
                      json::field("name", &R::Name, json::omitempty),
                      json::field("rx_packets", &R::RxPackets, json::omitempty),
                      json::field("tx_packets", &R::TxPackets, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceInfo>() {
    using R = models::NetworkInterfaceInfo;
    // deviceNames and ports stay in the object even without content, as null and as an empty list;
    // the text keys disappear when empty. Each port is written through the NetworkPortInfo table
    // above.
    return std::tuple{json::field("deviceNames", &R::DeviceNames),
                      json::field("firewallType", &R::FirewallType, json::omitempty),
                      json::field("ipv4Addr", &R::Ipv4Addr, json::omitempty),
                      json::field("ipv6Addr", &R::Ipv6Addr, json::omitempty),
                      json::field("name", &R::Name, json::omitempty),
                      json::field("portName", &R::PortName, json::omitempty),
                      json::field("ports", &R::Ports),
                      json::field("proto", &R::Proto, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceStatusResponseResult>() {
    // The key interfaces also occurs in the configuration answer, but only there can it be null.
    return std::tuple{json::field("interfaces", &models::NetworkInterfaceStatusResponseResult::Interfaces)};
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceStatusResponse>() {
    return models::resultResponseFields<models::NetworkInterfaceStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NetworkPortListResponseResult>() {
    return std::tuple{json::field("ports", &models::NetworkPortListResponseResult::Ports)};
}

template <>
constexpr auto platform::json::fields<models::NetworkPortListResponse>() {
    return models::resultResponseFields<models::NetworkPortListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceGetConfigResponseResult>() {
    using R = models::NetworkInterfaceGetConfigResponseResult;
    // Both keys are always written: devices as a list, interfaces as a list or null.
    return std::tuple{json::field("devices", &R::Devices), json::field("interfaces", &R::Interfaces)};
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceGetConfigResponse>() {
    return models::resultResponseFields<models::NetworkInterfaceGetConfigResponseResult>();
}

// The names sent back go under devices, while the read record calls them deviceNames. A client
// that edits a read interface has to rename the key, and it must replace null with an empty list.
template <>
constexpr auto platform::json::fields<models::NetworkInterfaceConfig>() {
    using R = models::NetworkInterfaceConfig;
    // No key has omitempty, so a written entry states all four settings, and an empty device list
    // or zone is sent as such instead of being left out.
    return std::tuple{json::field("devices", &R::Devices), json::field("firewallType", &R::FirewallType),
                      json::field("name", &R::Name), json::field("proto", &R::Proto)};
}

template <>
constexpr auto platform::json::fields<models::NetworkInterfaceSetConfigRequest>() {
    // The entries sit under a configs key and not in a bare array, so the request body has to be
    // an object even for one interface.
    return std::tuple{json::field("configs", &models::NetworkInterfaceSetConfigRequest::Configs)};
}
