/*
 * Reads the WAN byte counters in two ubus steps: find the outbound interface, then ask for the
 * status of the device behind it. The private structs are the JSON shapes of that second call. A
 * failure in either step ends the read with an error, so a caller gets a complete pair of counters
 * or none.
 */
#include "service/statistics/wan_source.h"

#include <optional>

#include "platform/json/record.h"
#include "service/core/route_interfaces.h"
#include "service/core/ubus.h"

namespace service {
namespace {

struct deviceStatusMessage {
    std::string Name;
};

// Optional, so that a counter missing from the reply differs from one that is zero.
struct deviceStatistics {
    std::optional<int64_t> RxBytes;
    std::optional<int64_t> TxBytes;
};

struct deviceStatus {
    deviceStatistics Statistics;
};

}  // namespace
}  // namespace service

// These specializations stand before read, because a template must be specialized before its first
// use.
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

platform::Result<WanCounters> UbusWanSource::read(const platform::Context& ctx) {
    auto [bounded, cancel] = platform::withTimeout(ctx, kCallTimeout);
    auto found = outboundInterface(bounded);
    cancel();
    if (!found) return platform::fail(found.error());
    std::string device = found->deviceName.empty() ? found->l3Device : found->deviceName;
    if (device.empty()) return platform::fail("no device name");

    // Derived from ctx again, so the second call gets its own 5 s and a read may take about 10 s.
    std::tie(bounded, cancel) = platform::withTimeout(ctx, kCallTimeout);
    deviceStatus status;
    platform::Error e = UbusCallWithObject(bounded, "network.device", "status", deviceStatusMessage{device}, status);
    cancel();
    if (e) return platform::fail(e);
    if (!status.Statistics.RxBytes || !status.Statistics.TxBytes) return platform::fail("no byte counters");
    return WanCounters{device, *status.Statistics.RxBytes, *status.Statistics.TxBytes};
}

}  // namespace service
