/*
 * Reads the byte counters of the device that carries the default route. UbusWanSource::read makes
 * two ubus calls in order: the interface dump gives the device name, and the device status gives
 * that device's counters. Each call has its own time limit, and a failure of either ends the read.
 */
#include "service/wan_source.h"

#include <optional>

#include "platform/json/record.h"
#include "service/ubus.h"
#include "service/ubus_interface.h"

namespace service {
namespace {

struct deviceStatusMessage {
    std::string Name;
};

// Optional, so that a counter absent from the answer can be told from one that stands at 0.
struct deviceStatistics {
    std::optional<int64_t> RxBytes;
    std::optional<int64_t> TxBytes;
};

struct deviceStatus {
    deviceStatistics Statistics;
};

}  // namespace
}  // namespace service

template <>
constexpr auto platform::json::fields<service::deviceStatusMessage>() {
    return std::tuple{json::field("name", &service::deviceStatusMessage::Name)};
}

template <>
constexpr auto platform::json::fields<service::deviceStatistics>() {
    return std::tuple{json::field("rx_bytes", &service::deviceStatistics::RxBytes),
                      json::field("tx_bytes", &service::deviceStatistics::TxBytes)};
}

template <>
constexpr auto platform::json::fields<service::deviceStatus>() {
    return std::tuple{json::field("statistics", &service::deviceStatus::Statistics)};
}

namespace service {
namespace {

// The device of the first default route of either family; "eth0" when there is none.
// Read here under the caller's context, so that the dump is bounded too.
platform::Result<std::string> defaultRouteDevice(const platform::Context& ctx) {
    ubusNetworkInterfaceDump dump;
    if (platform::Error e = UbusCallWithObject(ctx, "network.interface", "dump", dump)) {
        return platform::fail(platform::Error::wrap("获取当前联网接口失败", e));
    }
    for (const auto& iface : dump.Interfaces) {
        for (const auto& route : iface.Route) {
            // A default route counts only if its interface also has an address of the same family.
            // The interface's Device is preferred and L3Device fills in when it is empty; both may
            // be empty, which read checks for.
            if ((isDefaultRoute4(route) && !iface.Ipv4.empty()) || (isDefaultRoute6(route) && !iface.Ipv6.empty()))
                return iface.Device.empty() ? iface.L3Device : iface.Device;
        }
    }
    return std::string("eth0");
}

}  // namespace

platform::Result<WanCounters> UbusWanSource::read(const platform::Context& ctx) {
    auto [bounded, cancel] = platform::withTimeout(ctx, kCallTimeout);
    auto device = defaultRouteDevice(bounded);
    // Cancelled before the result is examined, so the early returns below leave no timer pending.
    cancel();
    if (!device) return platform::fail(device.error());
    if (device->empty()) return platform::fail("no device name");

    // Derived from ctx again, not from the first bounded context, so the status call gets a full
    // kCallTimeout however long the dump took.
    std::tie(bounded, cancel) = platform::withTimeout(ctx, kCallTimeout);
    deviceStatus status;
    platform::Error e = UbusCallWithObject(bounded, "network.device", "status", deviceStatusMessage{*device}, status);
    cancel();
    if (e) return platform::fail(e);
    if (!status.Statistics.RxBytes || !status.Statistics.TxBytes) return platform::fail("no byte counters");
    return WanCounters{*device, *status.Statistics.RxBytes, *status.Statistics.TxBytes};
}

}  // namespace service
