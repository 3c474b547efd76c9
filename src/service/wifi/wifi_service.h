// The operations of the wireless routes. Each reads the wireless package again and asks the
// selected driver; without one it fails with wirelessNotCompatible().
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"
#include "service/wifi/base_wifi.h"
#include "service/wifi/wifi_records.h"

namespace service {

platform::Result<WirelessListIfaceResponse> WirelessListIfaces(const platform::Context& ctx);
// A power outside 1..100 is taken as 100.
platform::Error WirelessSetDevicePower(const platform::Context& ctx, platform::io::Reader& body);
platform::Error WirelessEditIface(const platform::Context& ctx, platform::io::Reader& body);
// Writes both main interfaces unless their SSIDs and keys are already the requested ones.
platform::Error WirelessQuickSetupIface(const platform::Context& ctx, platform::io::Reader& body);
// Switches an interface on or off; switching a guest interface on makes the guest network first.
platform::Error WirelessEnableIface(const platform::Context& ctx, platform::io::Reader& body);

// True when the section exists and its `disabled` is an integer above 0.
bool disableOfWireless(std::string_view section);
// Switches the main interface of `req` on radio `radio` on or off; always reloads with "wifi".
platform::Error enableIface(const platform::Context& ctx, const WirelessEnableIfaceRequest& req,
                            const std::string& radio);

}  // namespace service
