// The traffic operations of the pages: WAN samples, and per-device LAN speeds.
#pragma once

#include <vector>

#include "models/network_statistics.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"
#include "service/statistics/lan_stats.h"
#include "service/statistics/wan_stats.h"

namespace service {

// The WAN samples, oldest first, in 12 slots. Fails only when `ctx` ends first.
platform::Result<models::NetworkStatisticsResponse> NetworkStatistic(const platform::Context& ctx, WanStats& wan);

// The newest rate of every host that has one, with its text ("1.5 KB/s").
models::DeviceSpeedStatsResponse deviceSpeedsReply(const std::vector<LanHostRet>& hosts);
platform::Result<models::DeviceSpeedStatsResponse> GetSpeedsForAllDevice(const platform::Context& ctx, LanStats& lan);

// The samples of the host named by the body's first JSON value ("ip").
platform::Result<models::NetworkStatisticsResponse> GetSpeedsForOneDevice(const platform::Context& ctx, LanStats& lan,
                                                                          platform::io::Reader& body);

}  // namespace service
