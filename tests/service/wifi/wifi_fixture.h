// A router tree with a wireless package, the process's selector registered once, and a
// recording executor.
#pragma once

#include <mutex>
#include <string>

#include "platform/json/writer.h"
#include "service/wifi/wifi_drivers.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "uci/tree.h"
#include "utils/settings.h"

namespace wifitest {

// The MT3000 board: both radios with their bands, the four known interfaces but guest5g.
inline const char* kMt3000 =
    "config wifi-device 'mt798111'\n\toption type 'mtk'\n\toption band '2g'\n\toption channel '6'\n"
    "\toption htmode 'HE40'\n\toption txpower '37'\n"
    "config wifi-device 'mt798112'\n\toption type 'mtk'\n\toption band '5g'\n\toption channel '36'\n"
    "\toption htmode 'HE160'\n\toption txpower '250'\n"
    "config wifi-iface 'wifi2g'\n\toption device 'mt798111'\n\toption ssid 'home'\n\toption encryption 'psk2'\n"
    "\toption key 'secret12'\n\toption ifname 'ra0'\n"
    "config wifi-iface 'wifi5g'\n\toption device 'mt798112'\n\toption ssid 'home-5'\n"
    "\toption encryption 'sae-mixed'\n\toption key 'secret55'\n\toption ifname 'rax0'\n\toption hidden '1'\n"
    "config wifi-iface 'guest2g'\n\toption device 'mt798111'\n\toption ssid 'visitors'\n"
    "\toption encryption 'psk2'\n\toption disabled '1'\n";

// Two mt7981 radios, and no interface has an ssid or a key. The wisp5g section stands between
// wifi2g and wifi5g, so wifi5g is the third wifi-iface here, not the second as on the other
// boards.
inline const char* kKv5200 =
    "config wifi-device 'radio0'\n\toption type 'mt7981'\n\toption band '2g'\n\toption power '0'\n"
    "config wifi-device 'radio1'\n\toption type 'mt7981'\n\toption band '5g'\n"
    "config wifi-iface 'wifi2g'\n\toption device 'radio0'\n\toption encryption 'psk2'\n"
    "config wifi-iface 'wisp5g'\n\toption device 'radio1'\n"
    "config wifi-iface 'wifi5g'\n\toption device 'radio1'\n\toption encryption 'wpa2pskwpa3psk'\n";

// A QCA board with its two main interfaces; the guest ones are missing.
inline const char* kQca =
    "config wifi-device 'wifi0'\n\toption type 'qcawificfg80211'\n\toption channel '11'\n\toption hwmode '11beg'\n"
    "\toption htmode 'HT40'\n\toption noscan '1'\n\toption txpower '17'\n"
    "config wifi-device 'wifi1'\n\toption type 'qcawificfg80211'\n\toption hwmode '11bea'\n"
    "\toption require_mode 'ac'\n\toption htmode 'EHT160'\n\toption txpower '30'\n"
    "config wifi-iface 'wifi2g'\n\toption device 'wifi0'\n\toption ssid 'Barn'\n\toption encryption 'psk2+ccmp'\n"
    "\toption sae '1'\n\toption key 'hayloft1'\n\toption ifname 'wlan0'\n"
    "config wifi-iface 'wifi5g'\n\toption device 'wifi1'\n\toption ssid 'Barn-5G'\n\toption encryption 'psk2+ccmp'\n"
    "\toption network 'lan'\n\toption disabled '1'\n";

// A radio type that none of the registered drivers takes, so selection yields null.
inline const char* kNoDriver = "config wifi-device 'radio0'\n\toption type 'mac80211'\n";

// Building one changes state of the whole process: the installed executor, the default key and the
// loaded wireless package.
struct Router {
    testsupport::FixtureTree tree;
    testsupport::FakeExecutor fake;

    explicit Router(const std::string& wireless) {
        // Tests build many Routers in one process but share one selector, so the flag keeps the
        // drivers from being added to it again each time.
        static std::once_flag registered;
        std::call_once(registered, [] { service::registerWifiDrivers(service::wifiSelector()); });
        utils::setDefaultWifiKey("guestkey");
        setWireless(wireless);
    }
    void setWireless(const std::string& text) {
        // The file alone changes nothing for readers of the package, since the store keeps what it
        // loaded; the forced load replaces that.
        tree.write("/etc/config/wireless", text);
        (void)uci::LoadConfig("wireless", true);
    }
};

// A router whose scripts all run and succeed, and a driver on it; the test reads what ran.
template <class Driver>
struct Driven : Router {
    Driver driver;
    // The Router base is built first, so the driver's constructor already finds the package loaded
    // and the fake executor installed.
    template <class... Args>
    explicit Driven(const std::string& wireless, Args&&... args) : Router(wireless), driver(args...) {
        // The first matching rule wins and this one matches everything, so a rule that a test adds
        // later is not reached.
        fake.on([](const auto&) { return true; }, testsupport::Reply{});
    }
    // Gives the last shell text only, or an empty string when no script ran; earlier ones are in
    // fake.scripts().
    std::string script() const {
        auto s = fake.scripts();
        return s.empty() ? "" : s.back();
    }
};

// Unwraps the result unchecked, so the record has to be one that marshals.
inline std::string json(const auto& record) { return platform::json::marshal(record).value(); }

}  // namespace wifitest
