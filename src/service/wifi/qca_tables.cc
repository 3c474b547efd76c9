// The QCA driver's translations between the page's values and the stored ones.
#include <algorithm>

#include "service/wifi/qca_wifi.h"
#include "service/wifi/wifi_defaults.h"

namespace service {

using namespace wifi;

// The titles are also the keys of the translations below, so a changed spelling must be changed
// there too. The last title of each mode list is the one WirelessInfo shows when no mode is
// stored, so the order matters.
QcaWifi::QcaWifi()
    : param2G_{"wifi0", kIface2G, "2g"},
      param5G_{"wifi1", kIface5G, "5g"},
      paramGuest2G_{"wifi0", kGuest2G, "2g"},
      paramGuest5G_{"wifi1", kGuest5G, "5g"},
      encryptSelects_{"OPEN", "WPA2-PSK", "WPA/WPA2-PSK", "WPA3-SAE", "WPA2-PSK/WPA3-SEA"},
      hwmode2GSelects_{"11ax/be", "11b/g/n/ax/be"},
      hwmode5GSelects_{"11ax/be", "11ac/ax/be", "11a/n/ac/ax/be"} {}

QcaEncryption QcaWifi::encryptTitle2Value(std::string_view title) {
    if (title == "WPA2-PSK") return {"psk2+ccmp", false};
    if (title == "WPA/WPA2-PSK") return {"psk-mixed+ccmp", false};
    if (title == "WPA3-SAE") return {"ccmp", true};
    if (title == "WPA2-PSK/WPA3-SEA") return {"psk2+ccmp", true};
    return {"none", false};
}

// `sae` decides only for "psk2+ccmp", which two titles share; "ccmp" alone already means WPA3-SAE.
std::string QcaWifi::encryptValue2Title(std::string_view encryption, bool sae) {
    if (encryption == "psk2+ccmp") return sae ? "WPA2-PSK/WPA3-SEA" : "WPA2-PSK";
    if (encryption == "psk-mixed+ccmp") return "WPA/WPA2-PSK";
    if (encryption == "ccmp") return "WPA3-SAE";
    return "OPEN";
}

std::optional<QcaMode> QcaWifi::title2Hw(bool is2G, std::string_view title) const {
    const auto& titles = is2G ? hwmode2GSelects_ : hwmode5GSelects_;
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) return std::nullopt;
    // The hwmode depends on the band alone, and the title only sets the restriction: "11ac/ax/be"
    // on 5 GHz gives 11bea with "ac", while "11a/n/ac/ax/be" gives 11bea with none.
    QcaMode mode{is2G ? "11beg" : "11bea", std::nullopt};
    if (title == "11ax/be") mode.requireMode = "ax";
    if (title == "11ac/ax/be") mode.requireMode = "ac";
    return mode;
}

// "ac" is no 2.4 GHz choice, so there it reads as the unrestricted title.
std::string QcaWifi::hw2Title(bool is2G, const std::optional<std::string>& requireMode) {
    if (requireMode == "ax") return "11ax/be";
    if (is2G) return "11b/g/n/ax/be";
    return requireMode == "ac" ? "11ac/ax/be" : "11a/n/ac/ax/be";
}

// Rounds down to the nearest step, with 9 as the floor: 60 is stored as 15, which reads back as
// 50.
int64_t QcaWifi::webPowerVal2UciPowerVal(int64_t percent) {
    if (percent >= 100) return 30;
    if (percent >= 70) return 21;
    if (percent >= 50) return 15;
    return 9;
}

// The limits lie so that the four stored steps read back as chosen: 9 as 30, 15 as 50, 21 as 70
// and 30 as 100.
int64_t QcaWifi::uciPowerVal2WebPowerVal(int64_t txpower) {
    if (txpower < 15) return 30;
    if (txpower <= 20) return 50;
    if (txpower <= 29) return 70;
    return 100;
}

WifiDriver NewQcaWifi() { return std::make_shared<QcaWifi>(); }

}  // namespace service
