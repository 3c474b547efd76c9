/*
 * Carries out the wireless requests by turning a body into a record, checking it and passing it to
 * the selected driver. Bodies are decoded first, so a malformed one fails before the wireless
 * package is read. Text and section names are checked once a driver is found and before it is
 * called to write. Listing takes no body and goes straight to the driver.
 */
#include "service/wifi/wifi_service.h"

#include "platform/strings.h"
#include "service/wifi/wifi_request.h"
#include "service/wifi/wifi_selector.h"
#include "service/wifi/wifi_uci.h"
#include "utils/uci_section.h"

namespace service {

using namespace wifi;

namespace {

// SSIDs and keys end up in the generated hostapd configuration, one setting a line.
platform::Error checkText(const WirelessIfaceInfo& info) {
    if (platform::hasControlChar(info.Ssid)) return platform::Error("invalid ssid");
    if (platform::hasControlChar(info.Key)) return platform::Error("invalid key");
    return {};
}

bool filled(const std::optional<WirelessIfaceInfo>& i) {
    return i && !i->Ssid.empty() && !i->Key.empty() && !i->IfaceName.empty();
}

// Counts bytes, not characters: ten three-byte characters make 30 and are refused.
bool keyLengthOk(const std::string& key) { return key.size() >= 8 && key.size() <= 20; }

// The quick setup's fixed values; the mode is the band's last (widest) title of the driver.
void quickValues(WirelessIfaceInfo& info, const char* htmode, const WirelessIfaceInfo& current) {
    info.Channel = 0;
    info.Encryption = "WPA/WPA2-PSK";
    info.Hidden = false;
    info.Htmode = htmode;
    // back() on an empty list is undefined, so a driver that offers no titles gives an empty mode.
    info.Hwmode = current.HwmodeSelects.empty() ? "" : current.HwmodeSelects.back();
}

}  // namespace

platform::Result<WirelessListIfaceResponse> WirelessListIfaces(const platform::Context& ctx) {
    auto d = selectedDriver();
    if (!d) return platform::fail(d.error());
    return (*d)->ListIfaces(ctx);
}

platform::Error WirelessSetDevicePower(const platform::Context& ctx, platform::io::Reader& body) {
    WirelessSetDevicePowerRequest req;
    if (platform::Error e = decode(req, body)) return e;
    if (req.Txpower < 1 || req.Txpower > 100) req.Txpower = 100;
    auto d = selectedDriver();
    if (!d) return d.error();
    // The name's form is tested first, so only a plain UCI name reaches the section lookup.
    if (!utils::isUciName(req.Device) || !utils::haveUciSection("wireless", "wifi-device", req.Device))
        return platform::Error("device not found");
    return (*d)->SetPower(ctx, req);
}

platform::Error WirelessEditIface(const platform::Context& ctx, platform::io::Reader& body) {
    WirelessIfaceInfo info;
    if (platform::Error e = decode(info, body)) return e;
    auto d = selectedDriver();
    if (!d) return d.error();
    if (platform::Error e = checkText(info)) return e;
    return (*d)->WirelessEditIface(ctx, info);
}

platform::Error WirelessQuickSetupIface(const platform::Context& ctx, platform::io::Reader& body) {
    WirelessQuickSetupRequest req;
    if (platform::Error e = decode(req, body)) return e;
    if (!filled(req.Wifi2g) || !filled(req.Wifi5g)) return platform::Error("Invalid params");
    if (!keyLengthOk(req.Wifi2g->Key)) return platform::Error("Invalid 2g password");
    if (!keyLengthOk(req.Wifi5g->Key)) return platform::Error("Invalid 5g password");
    auto d = selectedDriver();
    if (!d) return d.error();
    // Both records are checked before either is written, so a bad 5 GHz name leaves the 2.4 GHz
    // interface untouched.
    for (const auto* i : {&*req.Wifi2g, &*req.Wifi5g}) {
        if (!utils::isUciName(i->IfaceName)) return platform::Error("device not found");
        if (platform::Error e = checkText(*i)) return e;
    }
    // The reference stays valid because `d` holds the driver until the function returns.
    const BaseWifi& w = **d;
    auto now2G = w.WirelessInfo(w.ParamFor2G());
    auto now5G = w.WirelessInfo(w.ParamFor5G());
    // Only SSID and key are compared, so a different channel or mode alone causes no write. If
    // either band has no current info, the write goes ahead.
    if (now2G && now5G && now2G->Key == req.Wifi2g->Key && now2G->Ssid == req.Wifi2g->Ssid &&
        now5G->Key == req.Wifi5g->Key && now5G->Ssid == req.Wifi5g->Ssid)
        return {};
    quickValues(*req.Wifi2g, "auto", now2G.value_or(WirelessIfaceInfo{}));
    quickValues(*req.Wifi5g, "80", now5G.value_or(WirelessIfaceInfo{}));
    // An error on the first band returns at once, and the 5 GHz interface is not written.
    if (platform::Error e = w.EditOneIface(ctx, *req.Wifi2g)) return e;
    return w.EditOneIface(ctx, *req.Wifi5g);
}

}  // namespace service
