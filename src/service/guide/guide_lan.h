// The LAN address and the LAN's DHCP pool.
#pragma once

#include <string_view>

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Checks, writes, commits and applies the LAN address and mask ("ip不合法", SubNetMaskToLen's
// error, "mask不合法"). Not from the web (the console, the `lan` command), a LAN that is a
// DHCP client also becomes static, and its DHCP server is switched off.
platform::Error LanSetting(const platform::Context& ctx, std::string_view ip, std::string_view mask, bool fromWeb);

// The LAN address and, when asked, the pool between two addresses; everything is checked
// before the pool is committed.
platform::Error GuidePostLanSetting(const platform::Context& ctx, platform::io::Reader& body);

// The LAN address, mask, DHCP switch and pool range; never an error.
platform::Result<models::GuideLanSettingResponse> GuideGetLanSetting(const platform::Context&);

}  // namespace service
