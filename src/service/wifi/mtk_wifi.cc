/*
 * Shows and changes the wireless settings of MediaTek boards, taking radio names, titles, stored
 * values and the power option from the board's table. Reading starts from the defaults of baseInfo
 * and lays the stored options over them. An edit enters through WirelessEditIface, which writes a
 * guest section itself and hands a main interface to EditOneIface. Each change is built as a list
 * of uci command lines, commit and reload last, and run as one batch.
 */
#include "service/wifi/mtk_wifi.h"

#include <algorithm>

#include "service/wifi/guest_key.h"
#include "service/wifi/wifi_info.h"
#include "service/wifi/wifi_uci.h"
#include "utils/batch.h"
#include "utils/uci_section.h"

namespace service {

using namespace wifi;

// The driver keeps a reference to the board, so the table must outlive it. A band's main and guest
// interface share one radio, so whatever is stored on the radio (channel, width, power) holds for
// both.
MtkWifi::MtkWifi(const MtkBoard& board)
    : b_(board),
      param2G_{board.radio2G, kIface2G, "2g"},
      param5G_{board.radio5G, kIface5G, "5g"},
      paramGuest2G_{board.radio2G, kGuest2G, "2g"},
      paramGuest5G_{board.radio5G, kGuest5G, "5g"} {}

// The two encryption lists are matched by position, so they must keep the same length and order: a
// title found at index 2 is stored as encryptVals[2].
std::string MtkWifi::encryptTitle2Value(std::string_view title) const {
    auto it = std::find(b_.encryptSelects.begin(), b_.encryptSelects.end(), title);
    if (it == b_.encryptSelects.end()) return "none";
    return b_.encryptVals[it - b_.encryptSelects.begin()];
}

std::string MtkWifi::encryptValue2Title(std::string_view value) const {
    auto it = std::find(b_.encryptVals.begin(), b_.encryptVals.end(), value);
    if (it == b_.encryptVals.end()) return "OPEN";
    return b_.encryptSelects[it - b_.encryptVals.begin()];
}

platform::Result<WirelessIfaceInfo> MtkWifi::WirelessInfo(const WifiInfoParam& p) const {
    const std::string& s = p.IfaceName;
    const std::string& radio = p.Device;
    // Both boards show the MT3000's titles until the radio says otherwise.
    WirelessIfaceInfo info = baseInfo(p, b_.encryptSelects, p.Band == "2g" ? b_.hwmode2GSelects : b_.hwmode5GSelects,
                                      "11b/g/n/ax", "11a/n/ac/ax");
    if (auto v = option(s, "encryption")) info.Encryption = encryptValue2Title(*v);
    // On either band a stored "HE80" shows as "80". A value without the HE prefix leaves the
    // default of the band, "auto" or "80".
    info.Htmode = widthOf(radio, p.Band, "HE40", {"HE"}, info.Htmode);
    if (auto v = option(radio, "hwmode")) info.Hwmode = *v;
    if (auto v = option(radio, b_.powerOption)) {
        int64_t power = integer(v);
        // A stored power outside 1..100 is shown as full power: 0 and 150 both read as 100.
        info.Txpower = power < 1 || power > 100 ? 100 : power;
    }
    // A missing section keeps the default of baseInfo, switched off, so a guest interface not yet
    // created shows as off.
    if (sectionExists(s)) info.Disabled = positive(option(s, "disabled"));
    return info;
}

platform::Error MtkWifi::SetPower(const platform::Context& ctx, const WirelessSetDevicePowerRequest& req) const {
    return utils::BatchRun(
        ctx, {setLine(req.Device, b_.powerOption, std::to_string(req.Txpower)), kCommitWireless, "wifi"}, 0);
}

platform::Error MtkWifi::EnableGuest(const platform::Context& ctx, const WirelessEnableIfaceRequest& req) const {
    return utils::BatchRun(ctx, guestIfaceScript(req.IfaceName, b_.guest, guestKey(ctx)), 0);
}

platform::Error MtkWifi::WirelessEditIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const {
    // Unknown titles are turned away here because encryptTitle2Value would turn them into "none"
    // and leave the network open.
    if (std::find(b_.encryptSelects.begin(), b_.encryptSelects.end(), info.Encryption) == b_.encryptSelects.end())
        return platform::Error("invalid encryption");
    const std::string& s = info.IfaceName;
    if (!utils::isUciName(s)) return platform::Error("device not found");
    if (!isGuestName(s)) return EditOneIface(ctx, info);
    if (!sectionExists(s)) return platform::Error("Enable guest wifi first");
    // A guest edit leaves channel and width alone: they belong to the radio, which the main
    // interface uses too.
    return utils::BatchRun(
        ctx,
        {setLine(s, "ssid", info.Ssid), setLine(s, "encryption", encryptTitle2Value(info.Encryption)),
         setLine(s, "key", info.Key), flagLine(s, "hidden", info.Hidden), kCommitWireless, ReloadCommand()},
        0);
}

// All checks come before the script is built, so a rejected edit changes nothing. "auto" is stored
// as HE40 and "80" as HE80.
platform::Error MtkWifi::EditOneIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const {
    auto htmode = htmodeOf("HE", info.Htmode);
    if (!htmode) return platform::Error("invalid htmode");
    const std::string& s = info.IfaceName;
    const auto& modes = s.find("2g") != std::string::npos ? b_.hwmode2GSelects : b_.hwmode5GSelects;
    if (std::find(modes.begin(), modes.end(), info.Hwmode) == modes.end()) return platform::Error("invalid hwmode");
    // The radio is taken from the section's stored device, not from the request, and its name is
    // checked because it becomes part of the command lines.
    auto radio = option(s, "device");
    if (!radio || !utils::isUciName(*radio)) return platform::Error("device not found");
    std::vector<std::string> script = {
        setLine(s, "ssid", info.Ssid),      setLine(s, "encryption", encryptTitle2Value(info.Encryption)),
        setLine(s, "key", info.Key),        setLine(*radio, "channel", channelText(info.Channel)),
        flagLine(s, "hidden", info.Hidden),
    };
    return runMainEdit(ctx, std::move(script), s, *radio, s.ends_with("2g"), *htmode, info.Network, ReloadCommand());
}

}  // namespace service
