/*
 * Builds the parts of the wireless scripts that the drivers share. htmodeOf turns a page width
 * into a stored one, guestIfaceScript returns the lines that create a guest section, for the
 * driver to run, and runMainEdit completes a main interface's script and runs it itself.
 */
#include "service/wifi/wifi_defaults.h"

#include <fmt/format.h>

#include "service/wifi/wifi_uci.h"
#include "utils/batch.h"

namespace service::wifi {

std::optional<std::string> htmodeOf(std::string_view prefix, std::string_view width) {
    if (width == "auto") return fmt::format("{}40", prefix);
    for (std::string_view w : {"20", "40", "80", "160"}) {
        if (width == w) return fmt::format("{}{}", prefix, w);
    }
    return std::nullopt;
}

// Only the ending "5g" selects the 5 GHz values; any other name gets those of 2.4 GHz.
std::vector<std::string> guestIfaceScript(std::string_view name, const GuestIface& values, const std::string& key) {
    const bool is5G = name.ends_with("5g");
    const int index = is5G ? 1 : 0;
    // The lines depend on their order. The old section is deleted before it is set again, so none
    // of its options survive, and the double quotes around $WIFI_DEV let the shell fill in the
    // radio read by the first line.
    return {
        fmt::format(R"x(WIFI_DEV="$(uci -q get wireless.@wifi-iface[{}].device)")x", index),
        fmt::format("uci -q delete wireless.{}", name),
        fmt::format("uci set wireless.{}=wifi-iface", name),
        fmt::format(R"(uci set wireless.{}.device="$WIFI_DEV")", name),
        setLine(name, "ifname", is5G ? values.ifname5G : values.ifname2G),
        setLine(name, "mode", "ap"),
        setLine(name, "network", "guest"),
        setLine(name, "guest", "1"),
        setLine(name, "ssid", is5G ? kGuestSsid5G : kGuestSsid2G),
        setLine(name, "encryption", values.encryption),
        setLine(name, "key", key),
        setLine(name, "disabled", "0"),
        setLine(name, "isolate", "1"),
        setLine(name, "wds", "1"),
        kCommitWireless,
        values.reload,
    };
}

platform::Error runMainEdit(const platform::Context& ctx, std::vector<std::string> script, std::string_view iface,
                            std::string_view radio, bool dropNoscan, std::string_view htmode, std::string_view network,
                            std::string_view reload) {
    // These lines must stand before the commit, as uci only stages what is set until then.
    if (dropNoscan) script.push_back(deleteLine(iface, "noscan"));
    script.push_back(setLine(radio, "htmode", htmode));
    script.push_back(setLine(iface, "network", network));
    script.push_back(kCommitWireless);
    // Moving to another network takes a network restart, which brings Wi-Fi up again too.
    const bool moved = network != option(iface, "network").value_or("lan");
    script.push_back(moved ? "/etc/init.d/network restart" : std::string(reload));
    return utils::BatchRun(ctx, script, 0);
}

}  // namespace service::wifi
