// The MediaTek interface list: the known interfaces first, then the extra ones by band.
#include <algorithm>
#include <map>

#include "service/wifi/mtk_wifi.h"
#include "service/wifi/wifi_uci.h"
#include "uci/tree.h"

namespace service {

using namespace wifi;

// Sorts the interfaces into three groups and joins them: the known ones by priority, then extras
// outside the 2g radio, then 2g extras. Both a 2g and a 5g radio must exist, or the whole list
// fails.
platform::Result<WirelessListIfaceResponse> MtkWifi::ListIfaces(const platform::Context&) const {
    // The known interfaces by the place they take in the list.
    const std::map<std::string, int, std::less<>> priority = {
        {kIface5G, 0}, {kIface2G, 1}, {kGuest5G, 2}, {kGuest2G, 3}};
    auto radios = uci::GetSections("wireless", "wifi-device");
    if (!radios) return platform::fail("no wifi-device sections found");
    std::string radio2G, radio5G;
    for (const auto& r : *radios) {
        auto band = option(r, "band");
        // When several radios share a band, the last one is kept.
        if (band == "2g") radio2G = r;
        if (band == "5g") radio5G = r;
    }
    if (radio2G.empty()) return platform::fail("no 2g wifi-device found");
    if (radio5G.empty()) return platform::fail("no 5g wifi-device found");
    auto ifaces = uci::GetSections("wireless", "wifi-iface");
    if (!ifaces) return platform::fail("no wifi-iface sections found");

    std::vector<WirelessIfaceInfo> known, extra2G, extraOther;
    for (const auto& s : *ifaces) {
        if (b_.skipWisp && s.find("wisp") != std::string::npos) continue;
        auto device = option(s, "device");
        // Without a device the interface cannot be matched to a radio, so it is left out.
        if (!device) continue;
        // An interface on any further radio gets an empty band and is listed with the 5g extras.
        std::string band = *device == radio2G ? "2g" : *device == radio5G ? "5g" : "";
        WirelessIfaceInfo info = *WirelessInfo({*device, s, band});
        if (priority.contains(s))
            known.push_back(std::move(info));
        else
            (band == "2g" ? extra2G : extraOther).push_back(std::move(info));
    }
    auto found = [&](std::string_view name) {
        return std::any_of(known.begin(), known.end(), [&](const auto& i) { return i.IfaceName == name; });
    };
    // Must run before the extras are appended, because priority.at throws for a name outside the
    // map.
    std::sort(known.begin(), known.end(),
              [&](const auto& a, const auto& b) { return priority.at(a.IfaceName) < priority.at(b.IfaceName); });
    auto byName = [](const auto& a, const auto& b) { return a.IfaceName < b.IfaceName; };
    std::sort(extra2G.begin(), extra2G.end(), byName);
    std::sort(extraOther.begin(), extraOther.end(), byName);

    // An extra interface counts from 1 when its band's main interface is there.
    auto append = [&](std::vector<WirelessIfaceInfo>& extras, bool mainFound) {
        for (size_t i = 0; i < extras.size(); ++i) {
            // With the main interface present two extras get 1 and 2; without it they get 0 and 1.
            // The index follows the name order sorted above, so adding an interface can shift the
            // others.
            extras[i].IfaceIndex = static_cast<int64_t>(i) + (mainFound ? 1 : 0);
            known.push_back(std::move(extras[i]));
        }
    };
    const bool found5G = found(kIface5G), found2G = found(kIface2G);
    append(extraOther, found5G);
    append(extra2G, found2G);
    return WirelessListIfaceResponse{.Result = WirelessListIfaceResponseResult{std::move(known)}};
}

}  // namespace service
