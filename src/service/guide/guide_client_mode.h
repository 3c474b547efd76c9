// The WAN as a client of the upstream network: a static address or DHCP, with its DNS mode.
#pragma once

#include <cstdint>

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The normal reply (not an error envelope) that refuses a static WAN with automatic DNS.
inline constexpr int64_t kCodeStaticWanNeedsDns = -1001;
inline constexpr const char* kStaticWanNeedsDns = "静态IP地址，dns必须手动配置";

// The WAN's mode, address and DNS; a DHCP WAN without a stored address reports what ubus
// sees. A router without a WAN replies success -1011 "WAN not exists", not an error.
platform::Result<models::GuideClientModeResponse> GuideGetDhcpClient(const platform::Context& ctx);

// True when the mode was set and committed; false when refused with kCodeStaticWanNeedsDns,
// which changes nothing. Every address, mask, gateway and server is checked before staging.
platform::Result<bool> GuidePostDhcpClient(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
