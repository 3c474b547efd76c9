/*
 * Checks the QcaWifi driver, which spreads one choice of the user over several stored options: an
 * encryption title becomes a value plus a sae switch, and a mode title becomes hwmode plus
 * require_mode. The first tests call the conversions directly in both directions. The later ones
 * load a configuration through the fixture, read records back as JSON, or run an edit and compare
 * the recorded script. The last goes through the service function for quick setup in place of the
 * driver's methods.
 */
#include "service/wifi/qca_wifi.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "service/wifi/wifi_service.h"
#include "support/background.h"
#include "wifi_fixture.h"

namespace {

using service::QcaEncryption;
using service::QcaMode;
using service::QcaWifi;
using service::WirelessIfaceInfo;
using testsupport::Reply;

using testsupport::kBg;
using wifitest::json;

struct Qca : wifitest::Driven<QcaWifi> {
    explicit Qca(const std::string& wireless = wifitest::kQca) : Driven(wireless) {}
};

// WPA2-PSK and WPA2-PSK/WPA3-SEA share psk2+ccmp and differ just in sae, so both parts are needed
// to read a title back. A title that is not offered is stored as none with sae off. The last row
// is such a case: it ends in SAE where the offered title ends in SEA.
TEST(QcaWifi, EncryptionTitlesMapToEncryptionAndSaeAndBack) {
    struct Case {
        const char* title;
        QcaEncryption stored;
        const char* readsBackAs;
    };
    const Case cases[] = {
        {"OPEN", {"none", false}, "OPEN"},
        {"WPA2-PSK", {"psk2+ccmp", false}, "WPA2-PSK"},
        {"WPA/WPA2-PSK", {"psk-mixed+ccmp", false}, "WPA/WPA2-PSK"},
        {"WPA3-SAE", {"ccmp", true}, "WPA3-SAE"},
        {"WPA2-PSK/WPA3-SEA", {"psk2+ccmp", true}, "WPA2-PSK/WPA3-SEA"},
        {"WPA2-PSK/WPA3-SAE", {"none", false}, "OPEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(QcaWifi::encryptTitle2Value(c.title), c.stored);
        EXPECT_EQ(QcaWifi::encryptValue2Title(c.stored.encryption, c.stored.sae), c.readsBackAs);
    }
    EXPECT_EQ(QcaWifi::encryptValue2Title("ccmp", false), "WPA3-SAE") << "sae matters only with psk2+ccmp";
    EXPECT_EQ(QcaWifi::encryptValue2Title("psk2", true), "OPEN");
}

TEST(QcaWifi, ModeTitlesMapToHwmodeAndRequireModeAndBack) {
    struct Case {
        bool is2G;
        const char* title;
        std::optional<QcaMode> stored;  // none: not offered on the band
    };
    // Two levels of absence are in play: an empty second field in QcaMode means the radio carries
    // no require_mode, while an empty case means the title is not offered on that band.
    // 11b/g/n/ax, without /be, is refused on 5 GHz for that reason.
    const Case cases[] = {
        {true, "11ax/be", QcaMode{"11beg", "ax"}},
        {true, "11b/g/n/ax/be", QcaMode{"11beg", std::nullopt}},
        {false, "11ax/be", QcaMode{"11bea", "ax"}},
        {false, "11ac/ax/be", QcaMode{"11bea", "ac"}},
        {false, "11a/n/ac/ax/be", QcaMode{"11bea", std::nullopt}},
        {true, "11ac/ax/be", std::nullopt},
        {true, "11a/n/ac/ax/be", std::nullopt},
        {false, "11b/g/n/ax/be", std::nullopt},
        {false, "11b/g/n/ax", std::nullopt},
    };
    QcaWifi w;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.is2G ? "2g" : "5g", c.title));
        EXPECT_EQ(w.title2Hw(c.is2G, c.title), c.stored);
        if (c.stored) {
            // The way back needs no hwmode, since that is fixed per band: 11beg on 2.4 GHz and
            // 11bea on 5 GHz.
            EXPECT_EQ(QcaWifi::hw2Title(c.is2G, c.stored->requireMode), c.title);
        }
    }
    // A require_mode that has no title on the band falls back to the title for no restriction.
    EXPECT_EQ(QcaWifi::hw2Title(true, "ac"), "11b/g/n/ax/be");
    EXPECT_EQ(QcaWifi::hw2Title(false, "n"), "11a/n/ac/ax/be");
}

// Percentages are stored in four steps, so reading after a write gives the step and not the number
// asked for: 69 is written as 15, which reads as 50, and 99 is written as 21, which reads as 70.
TEST(QcaWifi, PowerStepsAtTheirEdges) {
    const std::pair<int64_t, int64_t> written[] = {{100, 30}, {99, 21}, {70, 21}, {69, 15}, {50, 15}, {49, 9}, {1, 9}};
    for (auto [percent, txpower] : written) EXPECT_EQ(QcaWifi::webPowerVal2UciPowerVal(percent), txpower) << percent;
    // Reading works by ranges, so values other than the four written ones still land on a step: 17
    // reads as 50. Zero, text and 150 read as 100, the same as 30.
    const std::pair<const char*, int64_t> read[] = {{"1", 30},  {"14", 30},   {"15", 50},  {"17", 50},
                                                    {"20", 50}, {"21", 70},   {"29", 70},  {"30", 100},
                                                    {"0", 100}, {"abc", 100}, {"150", 100}};
    for (auto [txpower, percent] : read) {
        SCOPED_TRACE(txpower);
        Qca q(fmt::format("config wifi-device 'wifi0'\n\toption txpower '{}'\n", txpower));
        EXPECT_EQ(q.driver.WirelessInfo(q.driver.ParamFor2G())->Txpower, percent);
    }
}

const char* kEnc = R"("encryptSelects":["OPEN","WPA2-PSK","WPA/WPA2-PSK","WPA3-SAE","WPA2-PSK/WPA3-SEA"])";
const char* k2G = R"("hwmodeSelects":["11ax/be","11b/g/n/ax/be"])";
const char* k5G = R"("hwmodeSelects":["11ax/be","11ac/ax/be","11a/n/ac/ax/be"])";

// The list has four fixed entries, and one without a section is filled from defaults and from its
// radio. In the first case guest5g has no section, yet shows width 160, mode 11ac/ax/be and power
// 100 from wifi1. Missing radios are no error here, unlike with MtkWifi: the second case still
// gives four records, without txpower.
TEST(QcaWifi, ListsTheFourInterfacesInItsOrder) {
    struct Case {
        const char* name;
        std::string wireless;
        std::string want;
    };
    const Case cases[] = {
        {"a board with its main interfaces", wifitest::kQca,
         fmt::format(
             R"({{"result":{{"ifaces":[)"
             R"({{"band":"5g","device":"wifi1","disabled":true,{0},"encryption":"WPA2-PSK","htmode":"160","hwmode":"11ac/ax/be",{2},)"
             R"("ifaceName":"wifi5g","ssid":"Barn-5G","txpower":100,"network":"lan"}},)"
             R"({{"band":"2g","channel":11,"device":"wifi0",{0},"encryption":"WPA2-PSK/WPA3-SEA","htmode":"HT40","hwmode":"11b/g/n/ax/be",{1},)"
             R"("ifaceName":"wifi2g","ifname":"wlan0","key":"hayloft1","ssid":"Barn","txpower":50,"network":"lan"}},)"
             R"({{"band":"5g","device":"wifi1",{0},"encryption":"none","htmode":"160","hwmode":"11ac/ax/be",{2},)"
             R"("ifaceName":"guest5g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-5G-Guest","txpower":100,"network":"lan"}},)"
             R"({{"band":"2g","channel":11,"device":"wifi0",{0},"encryption":"none","htmode":"HT40","hwmode":"11b/g/n/ax/be",{1},)"
             R"("ifaceName":"guest2g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-Guest","txpower":50,"network":"lan"}}]}}}})",
             kEnc, k2G, k5G)},
        {"no sections at all", "",
         fmt::format(
             R"({{"result":{{"ifaces":[)"
             R"({{"band":"5g","device":"wifi1",{0},"encryption":"none","htmode":"80","hwmode":"11a/n/ac/ax/be",{2},)"
             R"("ifaceName":"wifi5g","ssid":"OrvaneOS-5G","network":"lan"}},)"
             R"({{"band":"2g","device":"wifi0",{0},"encryption":"none","htmode":"auto","hwmode":"11b/g/n/ax/be",{1},)"
             R"("ifaceName":"wifi2g","ssid":"OrvaneOS-2G","network":"lan"}},)"
             R"({{"band":"5g","device":"wifi1",{0},"encryption":"none","htmode":"80","hwmode":"11a/n/ac/ax/be",{2},)"
             R"("ifaceName":"guest5g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-5G-Guest","network":"lan"}},)"
             R"({{"band":"2g","device":"wifi0",{0},"encryption":"none","htmode":"auto","hwmode":"11b/g/n/ax/be",{1},)"
             R"("ifaceName":"guest2g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-Guest","network":"lan"}}]}}}})",
             kEnc, k2G, k5G)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Extra interfaces are never listed.
        Qca q(c.wireless + "config wifi-iface 'extra'\n\toption device 'wifi0'\n");
        auto list = q.driver.ListIfaces(kBg);
        ASSERT_TRUE(list);
        EXPECT_EQ(json(*list), c.want);
    }
}

TEST(QcaWifi, ReadsWidthsModesAndSwitchesAtTheirEdges) {
    struct Case {
        const char* name;
        const char* radio;  // wifi1 options
        const char* iface;  // wifi5g options
        const char* want;
    };
    // The prefixes VHT, HE and HT are cut off to get the width; text without one gives the 5 GHz
    // default, 80. require_mode counts only beside a hwmode. A radio that is off makes its
    // interface show as disabled even if the interface itself stores 0.
    const Case cases[] = {
        {"VHT", "\toption htmode 'VHT80'\n", "", R"("htmode":"80")"},
        {"HE", "\toption htmode 'HE20'\n", "", R"("htmode":"20")"},
        {"HT40 on 5 GHz", "\toption htmode 'HT40'\n", "", R"("htmode":"40")"},
        {"no known prefix", "\toption htmode 'auto'\n", "", R"("htmode":"80")"},
        {"mode without hwmode", "\toption require_mode 'ac'\n", "", R"("hwmode":"11a/n/ac/ax/be")"},
        {"mode ax", "\toption hwmode '11bea'\n\toption require_mode 'ax'\n", "", R"("hwmode":"11ax/be")"},
        {"mode unset", "\toption hwmode '11bea'\n", "", R"("hwmode":"11a/n/ac/ax/be")"},
        {"radio off", "\toption disabled '1'\n", "\toption disabled '0'\n", R"("disabled":true)"},
        {"sae 0", "", "\toption encryption 'psk2+ccmp'\n\toption sae '0'\n", R"("encryption":"WPA2-PSK")"},
        {"sae absent", "", "\toption encryption 'psk2+ccmp'\n", R"("encryption":"WPA2-PSK")"},
        {"sae 1", "", "\toption encryption 'psk2+ccmp'\n\toption sae '1'\n", R"("encryption":"WPA2-PSK/WPA3-SEA")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qca q(fmt::format("config wifi-device 'wifi1'\n{}config wifi-iface 'wifi5g'\n{}", c.radio, c.iface));
        auto info = json(*q.driver.WirelessInfo(q.driver.ParamFor5G()));
        EXPECT_NE(info.find(c.want), std::string::npos) << info;
    }
    Qca q("config wifi-device 'wifi1'\n");
    EXPECT_EQ(json(*q.driver.WirelessInfo(q.driver.ParamFor5G())).find("disabled"), std::string::npos)
        << "a missing interface with its radio on shows switched on";
}

// Channel and Hidden are left at their defaults, which the scripts below show as channel auto and
// a deleted hidden option.
WirelessIfaceInfo edit(const char* name, const char* hwmode, const char* network) {
    return WirelessIfaceInfo{.Encryption = "WPA3-SAE",
                             .Htmode = "auto",
                             .Hwmode = hwmode,
                             .IfaceName = name,
                             .Key = "k$y",
                             .Ssid = "Barn",
                             .Network = network};
}

TEST(QcaWifi, EditWritesModeAndWidthLineForLine) {
    Qca q;
    ASSERT_FALSE(q.driver.WirelessEditIface(kBg, edit("wifi2g", "11b/g/n/ax/be", "lan")));
    // WPA3-SAE becomes two lines, ccmp and sae 1. The unrestricted mode deletes require_mode,
    // because a value left from an earlier edit would go on narrowing the mode. Channel, hwmode,
    // require_mode and htmode belong to the radio, the other settings to the interface.
    EXPECT_EQ(q.script(),
              "uci set wireless.wifi2g.ssid='Barn'\n"
              "uci set wireless.wifi2g.encryption='ccmp'\n"
              "uci set wireless.wifi2g.key='k$y'\n"
              "uci set wireless.wifi0.channel='auto'\n"
              "uci set wireless.wifi2g.sae='1'\n"
              "uci -q delete wireless.wifi2g.hidden\n"
              "uci set wireless.wifi0.hwmode='11beg'\n"
              "uci -q delete wireless.wifi0.require_mode\n"
              "uci -q delete wireless.wifi2g.noscan\n"
              "uci set wireless.wifi0.htmode='HT40'\n"
              "uci set wireless.wifi2g.network='lan'\n"
              "uci commit wireless\n"
              "wifi\n");

    auto info = edit("wifi5g", "11ac/ax/be", "guest");
    info.Htmode = "160";
    info.Channel = 100;
    info.Hidden = true;
    info.Encryption = "WPA2-PSK";
    ASSERT_FALSE(q.driver.WirelessEditIface(kBg, info));
    // sae is written as 0 and not left alone, since psk2+ccmp with an old sae 1 would read back as
    // WPA2-PSK/WPA3-SEA. 11ac/ax/be sets require_mode to ac, and the move to network guest ends in
    // a network restart in place of wifi.
    EXPECT_EQ(q.script(),
              "uci set wireless.wifi5g.ssid='Barn'\n"
              "uci set wireless.wifi5g.encryption='psk2+ccmp'\n"
              "uci set wireless.wifi5g.key='k$y'\n"
              "uci set wireless.wifi1.channel='100'\n"
              "uci set wireless.wifi5g.sae='0'\n"
              "uci set wireless.wifi5g.hidden='1'\n"
              "uci set wireless.wifi1.hwmode='11bea'\n"
              "uci set wireless.wifi1.require_mode='ac'\n"
              "uci set wireless.wifi1.htmode='HT160'\n"
              "uci set wireless.wifi5g.network='guest'\n"
              "uci commit wireless\n"
              "/etc/init.d/network restart\n");
}

TEST(QcaWifi, EditRefusals) {
    struct Case {
        WirelessIfaceInfo info;
        const char* error;
    };
    auto wrongTitle = edit("wifi2g", "11ax/be", "lan");
    wrongTitle.Encryption = "WPA3";
    auto wrongWidth = edit("wifi2g", "11ax/be", "lan");
    wrongWidth.Htmode = "HT40";
    // Each record is wrong in one respect. HT40 is what auto is stored as on 2.4 GHz, but as input
    // it is refused. guest5g has no section in the default configuration, so there is nothing to
    // edit until the guest is enabled.
    const Case cases[] = {
        {wrongTitle, "invalid encryption"},
        {wrongWidth, "invalid htmode"},
        {edit("wifi5g", "11b/g/n/ax/be", "lan"), "invalid hwmode"},
        {edit("guest5g", "", "lan"), "Enable guest wifi first"},
        {edit("lonely2g", "11ax/be", "lan"), "device not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Qca q;
        EXPECT_EQ(q.driver.WirelessEditIface(kBg, c.info).message(), c.error);
        EXPECT_TRUE(q.fake.calls().empty());
    }
}

TEST(QcaWifi, GuestPowerAndAssociationList) {
    // An edit of a missing guest is refused, so the section is added to the configuration first.
    Qca q(std::string(wifitest::kQca) + "config wifi-iface 'guest2g'\n\toption device 'wifi0'\n");
    auto guest = edit("guest2g", "", "lan");
    guest.Encryption = "WPA2-PSK/WPA3-SEA";
    ASSERT_FALSE(q.driver.WirelessEditIface(kBg, guest));
    // The radio is shared with wifi2g, so its mode, width and channel are left alone, and no
    // network line is written. The sae line still appears, as the title cannot be stored without
    // it.
    EXPECT_EQ(q.script(),
              "uci set wireless.guest2g.ssid='Barn'\n"
              "uci set wireless.guest2g.encryption='psk2+ccmp'\n"
              "uci set wireless.guest2g.key='k$y'\n"
              "uci set wireless.guest2g.sae='1'\n"
              "uci -q delete wireless.guest2g.hidden\n"
              "uci commit wireless\n"
              "wifi\n");

    ASSERT_FALSE(q.driver.EnableGuest(kBg, {.Enable = true, .IfaceName = "guest5g"}));
    // A new guest gets psk2+ccmp and no sae line, which reads back as WPA2-PSK.
    EXPECT_EQ(q.script(),
              "WIFI_DEV=\"$(uci -q get wireless.@wifi-iface[1].device)\"\n"
              "uci -q delete wireless.guest5g\n"
              "uci set wireless.guest5g=wifi-iface\n"
              "uci set wireless.guest5g.device=\"$WIFI_DEV\"\n"
              "uci set wireless.guest5g.ifname='wlan11'\n"
              "uci set wireless.guest5g.mode='ap'\n"
              "uci set wireless.guest5g.network='guest'\n"
              "uci set wireless.guest5g.guest='1'\n"
              "uci set wireless.guest5g.ssid='OrvaneOS-5G-Guest'\n"
              "uci set wireless.guest5g.encryption='psk2+ccmp'\n"
              "uci set wireless.guest5g.key='guestkey'\n"
              "uci set wireless.guest5g.disabled='0'\n"
              "uci set wireless.guest5g.isolate='1'\n"
              "uci set wireless.guest5g.wds='1'\n"
              "uci commit wireless\n"
              "wifi\n");
    // The spelling with an underscore is accepted as well. The section keeps the name given, and
    // the ifname is the 2.4 GHz one, wlan01, not wlan11.
    ASSERT_FALSE(q.driver.EnableGuest(kBg, {.Enable = true, .IfaceName = "guest_2g"}));
    EXPECT_NE(q.script().find("uci set wireless.guest_2g.ifname='wlan01'\n"), std::string::npos);

    // 69 lies just below the step at 70 and is written as 15, where MtkWifi would write the
    // percentage itself.
    ASSERT_FALSE(q.driver.SetPower(kBg, {.Device = "wifi1", .Txpower = 69}));
    EXPECT_EQ(q.script(), "uci set wireless.wifi1.txpower='15'\nuci commit wireless\nwifi\n");

    auto macs = q.driver.AssocMacList(kBg);
    ASSERT_FALSE(macs);
    EXPECT_EQ(macs.error().message(), "not implemented");
}

// The service function receives no driver, so q has to exist first: its configuration is the one
// in use and its fake records the commands. The body gives no mode, width or encryption, and the
// scripts show what is filled in: the unrestricted mode on both bands and HT80 on 5 GHz.
TEST(QcaWifi, QuickSetupGivesTheBandsWidestModes) {
    Qca q;
    platform::io::StringReader body(
        R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"Barn","key":"hayloft2","network":"lan"},)"
        R"("wifi5g":{"ifaceName":"wifi5g","ssid":"Barn-5G","key":"hayloft5","network":"lan"}})");
    ASSERT_FALSE(service::WirelessQuickSetupIface(kBg, body));
    auto scripts = q.fake.scripts();
    // A mismatch stops the test here, because both scripts are indexed below. The 2.4 GHz one
    // comes first.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].find("wifi0.hwmode='11beg'\nuci -q delete wireless.wifi0.require_mode\n"), std::string::npos);
    EXPECT_NE(scripts[0].find("encryption='psk-mixed+ccmp'\n"), std::string::npos);
    EXPECT_NE(scripts[1].find("wifi1.hwmode='11bea'\nuci -q delete wireless.wifi1.require_mode\n"), std::string::npos);
    EXPECT_NE(scripts[1].find("wifi1.htmode='HT80'\n"), std::string::npos);
}

}  // namespace
