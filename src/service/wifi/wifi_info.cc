/*
 * Gathers what the page shows of one interface in the same way for each driver. baseInfo fills a
 * record with defaults and replaces those for which an option is stored; the driver then adds
 * encryption, mode and power, and passes the record's default width through widthOf.
 */
#include "service/wifi/wifi_info.h"

#include "service/wifi/guest_key.h"
#include "service/wifi/wifi_defaults.h"
#include "service/wifi/wifi_uci.h"

namespace service::wifi {

WirelessIfaceInfo baseInfo(const WifiInfoParam& p, const std::vector<std::string>& encryptSelects,
                           const std::vector<std::string>& hwmodeSelects, std::string_view hwmode2G,
                           std::string_view hwmode5G) {
    const std::string& s = p.IfaceName;
    const bool is5G = p.Band == "5g";
    // The fields must stay in the order the struct declares them, as designated initializers
    // require.
    WirelessIfaceInfo info{.Band = p.Band,
                           .Device = p.Device,
                           .Disabled = true,
                           .EncryptSelects = encryptSelects,
                           .Encryption = "none",
                           .Htmode = is5G ? "80" : "auto",
                           .Hwmode = std::string(is5G ? hwmode5G : hwmode2G),
                           .HwmodeSelects = hwmodeSelects,
                           .IfaceName = p.IfaceName,
                           .Ssid = is5G ? kSsid5G : kSsid2G,
                           .Network = "lan"};
    if (isGuestName(s)) {
        info.IsGuest = true;
        info.Ssid = is5G ? kGuestSsid5G : kGuestSsid2G;
    }
    if (auto v = option(s, "ssid")) info.Ssid = *v;
    if (auto v = option(p.Device, "channel")) info.Channel = integer(v);
    // A stored key wins. Only a guest without one gets the router's guest key; a main interface
    // without one is left with no key filled in.
    if (auto v = option(s, "key")) {
        info.Key = *v;
    } else if (info.IsGuest) {
        info.Key = guestKey(platform::Context::background());  // the key enabling it would write
    }
    if (auto v = option(s, "ifname")) info.Ifname = *v;
    info.Hidden = positive(option(s, "hidden"));
    if (auto v = option(s, "network")) info.Network = *v;
    return info;
}

std::string widthOf(std::string_view radio, std::string_view band, std::string_view forty,
                    std::initializer_list<std::string_view> prefixes, std::string width) {
    auto v = option(radio, "htmode");
    if (!v) return width;
    // This case must come before the prefixes, which would show a 2.4 GHz "HE40" as "40" and never
    // as "auto".
    if (*v == forty && band == "2g") return option(radio, "noscan") == "1" ? std::string(forty) : "auto";
    // A prefix has to match from the start, so "HT" does not fit "VHT80"; "VHT" does and leaves
    // "80".
    for (auto prefix : prefixes) {
        if (v->starts_with(prefix)) return v->substr(prefix.size());
    }
    return width;
}

}  // namespace service::wifi
