/*
 * Ties each wireless driver to the radio section and type that identify its board.
 */
#include "service/wifi/wifi_drivers.h"

#include "service/wifi/mtk_wifi.h"
#include "service/wifi/qca_wifi.h"
#include "uci/tree.h"

namespace service {

// The pointers are kept, not the text, so pass string literals. `make` runs only when the type
// fits and no cached driver is given.
WifiSelectFunc fitsWhenType(const char* section, const char* type, WifiDriver (*make)()) {
    return [section, type, make](const WifiDriver& cached) -> WifiDriver {
        if (uci::GetLast("wireless", section, "type") != type) return nullptr;
        return cached ? cached : make();
    };
}

void registerWifiDrivers(WifiSelector& selector) {
    selector.add(fitsWhenType("mt798111", "mtk", NewGLinetMT3000Wifi));
    selector.add(fitsWhenType("wifi0", "qcawificfg80211", NewQcaWifi));
    selector.add(fitsWhenType("radio0", "mt7981", NewKV52000Wifi));
}

}  // namespace service
