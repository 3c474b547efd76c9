// What every driver shares: the interface sections, the SSIDs shown and written when none is
// stored, the channel widths, and the script that creates a guest interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service::wifi {

inline constexpr const char* kIface2G = "wifi2g";
inline constexpr const char* kIface5G = "wifi5g";
inline constexpr const char* kGuest2G = "guest2g";
inline constexpr const char* kGuest5G = "guest5g";

inline constexpr const char* kSsid2G = "OrvaneOS-2G";
inline constexpr const char* kSsid5G = "OrvaneOS-5G";
inline constexpr const char* kGuestSsid2G = "OrvaneOS-Guest";
inline constexpr const char* kGuestSsid5G = "OrvaneOS-5G-Guest";

// The radio's htmode for a width the page offers ("auto" is the widest of 2.4 GHz, 40 MHz),
// with the platform's prefix ("HE", "HT"); none for any other width.
std::optional<std::string> htmodeOf(std::string_view prefix, std::string_view width);

// The values a platform gives a new guest interface.
struct GuestIface {
    const char* ifname2G;  // kernel names
    const char* ifname5G;
    const char* encryption;
    const char* reload;  // the script's last line
};

// Creates the guest interface `name` with `key` on the radio of the first (2.4 GHz) or second
// (5 GHz) interface section, whichever the name's band is, and reloads. One script: the
// variable of the first line is read by the fourth.
std::vector<std::string> guestIfaceScript(std::string_view name, const GuestIface& values, const std::string& key);

// The end of a main interface's edit, run with the driver's own first lines: the interface's
// noscan dropped when `dropNoscan`, the radio's htmode, the interface's network, the commit, and
// the driver's `reload`, or a network restart when the interface moves to another network.
platform::Error runMainEdit(const platform::Context& ctx, std::vector<std::string> script, std::string_view iface,
                            std::string_view radio, bool dropNoscan, std::string_view htmode, std::string_view network,
                            std::string_view reload);

}  // namespace service::wifi
