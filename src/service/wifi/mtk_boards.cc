// The values of the two MediaTek boards.
#include <memory>

#include "service/wifi/mtk_wifi.h"

namespace service {

// The board is built on the first call and lives until the program ends, so the reference stays
// valid.
const MtkBoard& mt3000Board() {
    // encryptSelects and encryptVals run in step: "WPA3-SAE" and "sae" both stand at index 3. An
    // entry added to one needs its partner at the same index in the other.
    static const MtkBoard board{
        .driveType = "mtk_glinet_mt3000",
        .radio2G = "mt798111",
        .radio5G = "mt798112",
        .encryptSelects = {"OPEN", "WPA2-PSK", "WPA/WPA2-PSK", "WPA3-SAE", "WPA2-PSK/WPA3-SEA"},
        .encryptVals = {"none", "psk2", "psk-mixed", "sae", "sae-mixed"},
        .hwmode2GSelects = {"11b/g/n/ax"},
        .hwmode5GSelects = {"11a/n/ac/ax"},
        .powerOption = "txpower",
        .skipWisp = false,
        .guest = {.ifname2G = "ra1", .ifname5G = "rax1", .encryption = "psk2", .reload = "wifi"},
        .assocEveryIface = false,
    };
    return board;
}

// Here assocEveryIface makes AssocMacList ask each enabled interface instead of "ra0" alone, and
// skipWisp makes ListIfaces pass over sections with "wisp" in their name.
const MtkBoard& kv52000Board() {
    static const MtkBoard board{
        .driveType = "mtk_kv5200",
        .radio2G = "radio0",
        .radio5G = "radio1",
        .encryptSelects = {"OPEN", "WPA/WPA2-PSK", "WPA2-PSK/WPA3-SEA"},
        .encryptVals = {"none", "mixed-psk", "wpa2pskwpa3psk"},
        .hwmode2GSelects = {"11axg"},
        .hwmode5GSelects = {"11axa"},
        .powerOption = "power",
        .skipWisp = true,
        .guest = {.ifname2G = "ra1", .ifname5G = "rax1", .encryption = "mixed-psk", .reload = "wifi"},
        .assocEveryIface = true,
    };
    return board;
}

WifiDriver NewGLinetMT3000Wifi() { return std::make_shared<MtkWifi>(mt3000Board()); }
WifiDriver NewKV52000Wifi() { return std::make_shared<MtkWifi>(kv52000Board()); }

}  // namespace service
