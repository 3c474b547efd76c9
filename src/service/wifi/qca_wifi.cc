/*
 * Shows and changes the wireless settings of QCA routers, using the translations of qca_tables.cc
 * in both directions. Listing reads the two main and two guest interfaces through WirelessInfo,
 * which lays stored options over the defaults of baseInfo. An edit enters through
 * WirelessEditIface, which checks it, then writes a guest section itself or passes a main
 * interface to EditOneIface. Changes run as one batch of uci lines, commit before reload.
 */
#include "service/wifi/qca_wifi.h"

#include <algorithm>

#include "service/core/startup.h"
#include "service/wifi/guest_key.h"
#include "service/wifi/wifi_defaults.h"
#include "service/wifi/wifi_info.h"
#include "service/wifi/wifi_service.h"
#include "service/wifi/wifi_uci.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_section.h"

namespace service {

using namespace wifi;

platform::Result<std::set<std::string>> QcaWifi::AssocMacList(const platform::Context&) const {
    return platform::fail("not implemented");
}

platform::Result<WirelessIfaceInfo> QcaWifi::WirelessInfo(const WifiInfoParam& p) const {
    const std::string& s = p.IfaceName;
    const std::string& radio = p.Device;
    const bool is2G = p.Band == "2g";
    WirelessIfaceInfo info = baseInfo(p, encryptSelects_, is2G ? hwmode2GSelects_ : hwmode5GSelects_,
                                      hwmode2GSelects_.back(), hwmode5GSelects_.back());
    // The title needs two options: "psk2+ccmp" reads as WPA2-PSK, or as WPA2-PSK/WPA3-SEA when
    // `sae` is on.
    if (auto v = option(s, "encryption")) info.Encryption = encryptValue2Title(*v, positive(option(s, "sae")));
    // Edits store widths with the HT prefix only, but the other prefixes are read too: "EHT160"
    // shows as "160".
    info.Htmode = widthOf(radio, p.Band, "HT40", {"VHT", "EHT", "HE", "HT"}, info.Htmode);
    // The stored hwmode only has to be present; the title comes from require_mode. Without a
    // hwmode the last title of the band stays.
    if (option(radio, "hwmode")) info.Hwmode = hw2Title(is2G, option(radio, "require_mode"));
    if (auto v = option(radio, "txpower")) {
        int64_t power = integer(v);
        // The limit to 1..100 comes first because the translation expects it: a stored 0 becomes
        // 100 and shows as 100 percent, where it would otherwise fall into the lowest step and
        // show as 30.
        info.Txpower = uciPowerVal2WebPowerVal(power < 1 || power > 100 ? 100 : power);
    }
    info.Disabled = positive(option(radio, "disabled")) || disableOfWireless(s);
    return info;
}

// The stored sections are only logged. The answer always covers the same four interfaces, 5 GHz
// before 2.4 GHz and main before guest, and one without a section is filled from defaults.
platform::Result<WirelessListIfaceResponse> QcaWifi::ListIfaces(const platform::Context&) const {
    auto sections = uci::GetSections("wireless", "wifi-iface");
    log().Debugln("wireless.wifi-face=", sections.has_value());
    for (const auto& s : sections.value_or(std::vector<std::string>{})) log().Debugln("sec=", s);
    WirelessListIfaceResponseResult result;
    for (const auto& p : {param5G_, param2G_, paramGuest5G_, paramGuest2G_}) {
        auto info = WirelessInfo(p);
        if (!info) return platform::fail(info.error());
        result.Ifaces.push_back(std::move(*info));
    }
    return WirelessListIfaceResponse{.Result = std::move(result)};
}

// The request carries a percentage, stored as one of four steps: 70 is written as 21.
platform::Error QcaWifi::SetPower(const platform::Context& ctx, const WirelessSetDevicePowerRequest& req) const {
    return utils::BatchRun(
        ctx,
        {setLine(req.Device, "txpower", std::to_string(webPowerVal2UciPowerVal(req.Txpower))), kCommitWireless, "wifi"},
        0);
}

// The encryption given here reads back as WPA2-PSK as long as the section has no `sae`.
platform::Error QcaWifi::EnableGuest(const platform::Context& ctx, const WirelessEnableIfaceRequest& req) const {
    return utils::BatchRun(
        ctx,
        guestIfaceScript(req.IfaceName,
                         {.ifname2G = "wlan01", .ifname5G = "wlan11", .encryption = "psk2+ccmp", .reload = "wifi"},
                         guestKey(ctx)),
        0);
}

platform::Error QcaWifi::WirelessEditIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const {
    // encryptTitle2Value stores an unknown title as open, so it must be refused before anything is
    // written.
    if (std::find(encryptSelects_.begin(), encryptSelects_.end(), info.Encryption) == encryptSelects_.end())
        return platform::Error("invalid encryption");
    const std::string& s = info.IfaceName;
    if (!utils::isUciName(s)) return platform::Error("device not found");
    if (!isGuestName(s)) return EditOneIface(ctx, info);
    // The lines below set options in a section that must already exist; EnableGuest is what
    // creates it.
    if (!sectionExists(s)) return platform::Error("Enable guest wifi first");
    QcaEncryption enc = encryptTitle2Value(info.Encryption);
    // `sae` is written as "0" too, not left out. Otherwise a change from WPA2-PSK/WPA3-SEA to
    // WPA2-PSK would keep the old "1" and read back as the mixed title.
    return utils::BatchRun(
        ctx,
        {setLine(s, "ssid", info.Ssid), setLine(s, "encryption", enc.encryption), setLine(s, "key", info.Key),
         setLine(s, "sae", enc.sae ? "1" : "0"), flagLine(s, "hidden", info.Hidden), kCommitWireless, ReloadCommand()},
        0);
}

platform::Error QcaWifi::EditOneIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const {
    const std::string& s = info.IfaceName;
    const bool is2G = s.find("2g") != std::string::npos;
    // "auto" becomes HT40 and "80" becomes HT80; any other width than those offered ends the edit
    // before a line is run.
    auto htmode = htmodeOf("HT", info.Htmode);
    if (!htmode) return platform::Error("invalid htmode");
    auto mode = title2Hw(is2G, info.Hwmode);
    if (!mode) return platform::Error("invalid hwmode");
    auto radio = option(s, "device");
    if (!radio || !utils::isUciName(*radio)) return platform::Error("device not found");
    QcaEncryption enc = encryptTitle2Value(info.Encryption);
    // Lines for the interface and for its radio go into one script. An unrestricted mode deletes
    // require_mode, since a leftover "ax" would still make the radio read as "11ax/be".
    std::vector<std::string> script = {
        setLine(s, "ssid", info.Ssid),
        setLine(s, "encryption", enc.encryption),
        setLine(s, "key", info.Key),
        setLine(*radio, "channel", channelText(info.Channel)),
        setLine(s, "sae", enc.sae ? "1" : "0"),
        flagLine(s, "hidden", info.Hidden),
        setLine(*radio, "hwmode", mode->hwmode),
        mode->requireMode ? setLine(*radio, "require_mode", *mode->requireMode) : deleteLine(*radio, "require_mode"),
    };
    return runMainEdit(ctx, std::move(script), s, *radio, is2G, *htmode, info.Network, ReloadCommand());
}

}  // namespace service
