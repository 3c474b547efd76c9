// The drivers the selector tries, in the order they are tried.
#pragma once

#include "service/wifi/wifi_selector.h"

namespace service {

// Registers, in order: MT3000 (radio mt798111 of type "mtk"), QCA (wifi0 of type
// "qcawificfg80211"), KV52000 (radio0 of type "mt7981"). Called once by the service start-up.
void registerWifiDrivers(WifiSelector& selector);

// A selector function: fits when option `type` of radio `section` is exactly `type`.
WifiSelectFunc fitsWhenType(const char* section, const char* type, WifiDriver (*make)());

}  // namespace service
