// What every driver reads alike when it shows one interface.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "service/wifi/base_wifi.h"

namespace service::wifi {

// The record with the defaults of its band (2.4 GHz width "auto", 5 GHz "80"; `hwmode2G` or
// `hwmode5G`; the default SSIDs, and the router's guest key for a guest), then the stored SSID, channel,
// key, kernel name, hidden flag and network. Encryption stays "none" and the interface switched
// off: those the driver reads its own way.
WirelessIfaceInfo baseInfo(const WifiInfoParam& p, const std::vector<std::string>& encryptSelects,
                           const std::vector<std::string>& hwmodeSelects, std::string_view hwmode2G,
                           std::string_view hwmode5G);

// The width a radio's stored htmode shows: `forty` ("HE40", "HT40") on 2.4 GHz shows as itself
// only with the radio's noscan "1", else as "auto"; otherwise the rest after the first prefix
// that fits. Unchanged `width` when none fits.
std::string widthOf(std::string_view radio, std::string_view band, std::string_view forty,
                    std::initializer_list<std::string_view> prefixes, std::string width);

}  // namespace service::wifi
