/*
 * Runs the MtkWifi driver against wireless configuration text and a fake command runner, and pins
 * down what it reports and which shell commands it issues. Reading tests load a configuration, ask
 * for one interface or the list, and compare the JSON or a short summary of it. Writing tests call
 * an edit, guest or power method and compare the recorded script as a whole, so line order counts
 * too. Several tables carry a board beside the input, because the accepted titles and the stored
 * values depend on it.
 */
#include "service/wifi/mtk_wifi.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "support/background.h"
#include "wifi_fixture.h"

namespace {

using service::MtkWifi;
using service::WirelessIfaceInfo;
using testsupport::Reply;

using testsupport::kBg;
using wifitest::json;

struct Board : wifitest::Driven<MtkWifi> {
    Board(const std::string& wireless, const service::MtkBoard& board) : Driven(wireless, board) {}
};

// The two conversions form a round trip for titles the board offers. Anything else is stored as
// none, and none reads back as OPEN. On mt3000 lower-case wpa2-psk ends up there, so matching is
// case-sensitive; on kv52000 WPA2-PSK does, because that board has no such title.
TEST(MtkWifi, EncryptionTitlesAndValuesMapBothWays) {
    struct Case {
        const service::MtkBoard& board;
        const char* title;
        const char* value;        // what the title is stored as
        const char* readsBackAs;  // what the value reads back as
    };
    const Case cases[] = {
        {service::mt3000Board(), "OPEN", "none", "OPEN"},
        {service::mt3000Board(), "WPA2-PSK", "psk2", "WPA2-PSK"},
        {service::mt3000Board(), "WPA/WPA2-PSK", "psk-mixed", "WPA/WPA2-PSK"},
        {service::mt3000Board(), "WPA3-SAE", "sae", "WPA3-SAE"},
        {service::mt3000Board(), "WPA2-PSK/WPA3-SEA", "sae-mixed", "WPA2-PSK/WPA3-SEA"},
        {service::mt3000Board(), "wpa2-psk", "none", "OPEN"},
        {service::kv52000Board(), "OPEN", "none", "OPEN"},
        {service::kv52000Board(), "WPA/WPA2-PSK", "mixed-psk", "WPA/WPA2-PSK"},
        {service::kv52000Board(), "WPA2-PSK/WPA3-SEA", "wpa2pskwpa3psk", "WPA2-PSK/WPA3-SEA"},
        {service::kv52000Board(), "WPA2-PSK", "none", "OPEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.board.driveType, c.title));
        MtkWifi w(c.board);
        EXPECT_EQ(w.encryptTitle2Value(c.title), c.value);
        EXPECT_EQ(w.encryptValue2Title(c.value), c.readsBackAs);
    }
    // A value only the other board stores.
    EXPECT_EQ(MtkWifi(service::mt3000Board()).encryptValue2Title("psk2"), "WPA2-PSK");
    // Stored values are matched against the driver's own board, so a value carried over from the
    // other board shows as OPEN.
    EXPECT_EQ(MtkWifi(service::kv52000Board()).encryptValue2Title("psk2"), "OPEN");
    EXPECT_EQ(MtkWifi(service::mt3000Board()).encryptValue2Title("mixed-psk"), "OPEN");
}

// The expected text covers the whole list, so field order and omitted fields are checked as well.
// A false switch leaves no field behind: hidden appears for wifi5g alone. wifi2g and guest2g both
// sit on mt798111 and therefore share channel 6 and power 37.
TEST(MtkWifi, ListsTheBoardsInterfacesWithTheirStoredValuesAndDefaults) {
    Board b(wifitest::kMt3000, service::mt3000Board());
    auto list = b.driver.ListIfaces(kBg);
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(
        json(*list),
        R"({"result":{"ifaces":[)"
        R"({"band":"5g","channel":36,"device":"mt798112","encryptSelects":["OPEN","WPA2-PSK","WPA/WPA2-PSK","WPA3-SAE","WPA2-PSK/WPA3-SEA"],)"
        R"("encryption":"WPA2-PSK/WPA3-SEA","hidden":true,"htmode":"160","hwmode":"11a/n/ac/ax","hwmodeSelects":["11a/n/ac/ax"],)"
        R"("ifaceName":"wifi5g","ifname":"rax0","key":"secret55","ssid":"home-5","txpower":100,"network":"lan"},)"
        R"({"band":"2g","channel":6,"device":"mt798111","encryptSelects":["OPEN","WPA2-PSK","WPA/WPA2-PSK","WPA3-SAE","WPA2-PSK/WPA3-SEA"],)"
        R"("encryption":"WPA2-PSK","htmode":"auto","hwmode":"11b/g/n/ax","hwmodeSelects":["11b/g/n/ax"],)"
        R"("ifaceName":"wifi2g","ifname":"ra0","key":"secret12","ssid":"home","txpower":37,"network":"lan"},)"
        R"({"band":"2g","channel":6,"device":"mt798111","disabled":true,"encryptSelects":["OPEN","WPA2-PSK","WPA/WPA2-PSK","WPA3-SAE","WPA2-PSK/WPA3-SEA"],)"
        R"("encryption":"WPA2-PSK","htmode":"auto","hwmode":"11b/g/n/ax","hwmodeSelects":["11b/g/n/ax"],)"
        R"("ifaceName":"guest2g","isGuest":true,"key":"guestkey","ssid":"visitors","txpower":37,"network":"lan"}]}})");
}

// Each case adds options to a minimal radio and interface pair and looks for one fragment of the
// JSON. Odd values do not make the read fail but fall back to a default: txpower 0, 250 and max
// give 100, while 1 is kept.
TEST(MtkWifi, ReadsRadioValuesAtTheirEdges) {
    struct Case {
        const char* name;
        const char* radioOptions;  // of the 2.4 GHz radio
        const char* ifaceOptions;
        const char* want;  // fields of the JSON record
    };
    // A stored HE40 is shown as HE40 when the radio also has noscan 1 and as auto without it,
    // because auto is itself written as HE40. The unknown encryption wep reads as OPEN, whereas a
    // missing option gives the plain word none. In the disabled cases the fragment joins device
    // directly to encryptSelects; a true disabled field would stand between them, so a match
    // proves it was left out.
    const Case cases[] = {
        {"HE40 with the radio's noscan", "\toption htmode 'HE40'\n\toption noscan '1'\n", "", R"("htmode":"HE40")"},
        {"HE40 without it", "\toption htmode 'HE40'\n", "", R"("htmode":"auto")"},
        {"HE20", "\toption htmode 'HE20'\n", "", R"("htmode":"20")"},
        {"not HE: the default", "\toption htmode 'VHT80'\n", "", R"("htmode":"auto")"},
        {"radio hwmode copied", "\toption hwmode '11g'\n", "", R"("hwmode":"11g")"},
        {"power 0", "\toption txpower '0'\n", "", R"("txpower":100)"},
        {"power 250", "\toption txpower '250'\n", "", R"("txpower":100)"},
        {"power text", "\toption txpower 'max'\n", "", R"("txpower":100)"},
        {"power 1", "\toption txpower '1'\n", "", R"("txpower":1)"},
        {"channel text", "\toption channel 'auto'\n", "", R"("device":"mt798111","encryptSelects")"},
        {"stored encryption unknown", "", "\toption encryption 'wep'\n", R"("encryption":"OPEN")"},
        {"no encryption stored", "", "", R"("encryption":"none")"},
        {"disabled 0", "", "\toption disabled '0'\n", R"("device":"mt798111","encryptSelects")"},
        {"disabled junk", "", "\toption disabled 'yes'\n", R"("device":"mt798111","encryptSelects")"},
        {"disabled 2", "", "\toption disabled '2'\n", R"("disabled":true)"},
        {"radio off is not consulted", "\toption disabled '1'\n", "", R"("device":"mt798111","encryptSelects")"},
        {"network", "", "\toption network 'iot'\n", R"("network":"iot")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(fmt::format("config wifi-device 'mt798111'\n\toption type 'mtk'\n{}config wifi-iface 'wifi2g'\n"
                            "\toption device 'mt798111'\n{}",
                            c.radioOptions, c.ifaceOptions),
                service::mt3000Board());
        auto info = b.driver.WirelessInfo(b.driver.ParamFor2G());
        ASSERT_TRUE(info);
        EXPECT_NE(json(*info).find(c.want), std::string::npos) << json(*info);
    }
}

// An empty configuration still gives a record for each interface, built from the board and the
// parameter object. The 2.4 GHz one shows as disabled on radio0, with encryption none and a
// default ssid, and has no channel or txpower field.
TEST(MtkWifi, AMissingInterfaceShowsItsDefaults) {
    Board b("", service::kv52000Board());
    struct Case {
        service::WifiInfoParam param;
        const char* want;
    };
    const Case cases[] = {
        {b.driver.ParamFor2G(),
         R"({"band":"2g","device":"radio0","disabled":true,"encryptSelects":["OPEN","WPA/WPA2-PSK","WPA2-PSK/WPA3-SEA"],)"
         R"("encryption":"none","htmode":"auto","hwmode":"11b/g/n/ax","hwmodeSelects":["11axg"],"ifaceName":"wifi2g",)"
         R"("ssid":"OrvaneOS-2G","network":"lan"})"},
        {b.driver.ParamFor5G(),
         R"("htmode":"80","hwmode":"11a/n/ac/ax","hwmodeSelects":["11axa"],"ifaceName":"wifi5g",)"
         R"("ssid":"OrvaneOS-5G","network":"lan"})"},
        {b.driver.ParamForGuest2G(),
         R"("ifaceName":"guest2g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-Guest",)"},
        {b.driver.ParamForGuest5G(),
         R"("ifaceName":"guest5g","isGuest":true,"key":"guestkey","ssid":"OrvaneOS-5G-Guest",)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param.IfaceName);
        EXPECT_NE(json(*b.driver.WirelessInfo(c.param)).find(c.want), std::string::npos)
            << json(*b.driver.WirelessInfo(c.param));
    }
}

// The order of the list and each interface's index within its band.
std::string order(const service::WirelessListIfaceResponse& r) {
    // Each entry is followed by a space, so the expected strings end in one. A band that is
    // neither 2g nor 5g prints as nothing, which gives six::3.
    std::string out;
    for (const auto& i : r.Result->Ifaces) out += fmt::format("{}:{}:{} ", i.IfaceName, i.Band, i.IfaceIndex);
    return out;
}

// The text ends in a newline so that interface sections can be appended straight after it.
const char* kRadios =
    "config wifi-device 'mt798111'\n\toption type 'mtk'\n\toption band '2g'\n"
    "config wifi-device 'mt798112'\n\toption band '5g'\n"
    "config wifi-device 'odd'\n\toption band '6g'\n";

std::string iface(const char* name, const char* device) {
    return fmt::format("config wifi-iface '{}'\n\toption device '{}'\n", name, device);
}

// Known interfaces come first in a fixed order: wifi5g, wifi2g, guest5g, guest2g. Extras follow,
// the 5 GHz group before the 2.4 GHz group, sorted by name within each. A band's extras count from
// 1 if its main interface is present and from 0 if not.
TEST(MtkWifi, ListOrdersKnownInterfacesThenExtrasByBandWithTheirIndexes) {
    struct Case {
        const char* name;
        std::string ifaces;
        const service::MtkBoard& board;
        const char* want;
    };
    // These sections are in neither name nor band order, so the expected output has to come from
    // sorting. nodevice has no radio and is dropped.
    const std::string extras = iface("zz2", "mt798111") + iface("mesh5", "mt798112") + iface("b2", "mt798111") +
                               iface("aaa5", "mt798112") + "config wifi-iface 'nodevice'\n" + iface("six", "odd");
    const std::string known = iface("guest2g", "mt798111") + iface("wifi2g", "mt798111") +
                              iface("guest5g", "mt798112") + iface("wifi5g", "mt798112");
    // In the first case wifi5g holds index 0, so aaa5 gets 1 and mesh5 gets 2; six joins that
    // group and gets 3. Guests print 0 and do not advance the count, or aaa5 would start at 2. On
    // kv52000 the wisp filter catches the text at the start of a name and at its end, as in wisp2g
    // and mywisp.
    const Case cases[] = {
        {"all known, extras of every band", extras + known, service::mt3000Board(),
         "wifi5g:5g:0 wifi2g:2g:0 guest5g:5g:0 guest2g:2g:0 aaa5:5g:1 mesh5:5g:2 six::3 b2:2g:1 zz2:2g:2 "},
        {"without wifi5g the other extras count from 0",
         iface("wifi2g", "mt798111") + iface("mesh5", "mt798112") + iface("zz2", "mt798111"), service::mt3000Board(),
         "wifi2g:2g:0 mesh5:5g:0 zz2:2g:1 "},
        {"without wifi2g the 2.4 GHz extras count from 0",
         iface("wifi5g", "mt798112") + iface("mesh5", "mt798112") + iface("zz2", "mt798111"), service::mt3000Board(),
         "wifi5g:5g:0 mesh5:5g:1 zz2:2g:0 "},
        {"kv5200 never lists wisp interfaces",
         iface("wifi2g", "mt798111") + iface("wisp2g", "mt798111") + iface("mywisp", "mt798112") +
             iface("w5", "mt798112"),
         service::kv52000Board(), "wifi2g:2g:0 w5:5g:0 "},
        {"mt3000 lists them", iface("wifi2g", "mt798111") + iface("wisp2g", "mt798111"), service::mt3000Board(),
         "wifi2g:2g:0 wisp2g:2g:1 "},
        {"no interfaces", "", service::mt3000Board(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(kRadios + c.ifaces, c.board);
        auto list = b.driver.ListIfaces(kBg);
        ASSERT_TRUE(list) << list.error().message();
        EXPECT_EQ(order(*list), c.want);
    }
}

// The list needs a radio of both bands. The 2g check comes first, so an empty configuration
// complains about 2g, and the band text is case-sensitive: a radio marked 5G does not count as 5g.
TEST(MtkWifi, ListFailsWithoutARadioOfEachBand) {
    struct Case {
        const char* wireless;
        const char* error;
    };
    const Case cases[] = {
        {"config wifi-device 'a'\n\toption band '5g'\n", "no 2g wifi-device found"},
        {"config wifi-device 'a'\n\toption band '2g'\nconfig wifi-device 'b'\n\toption band '5G'\n",
         "no 5g wifi-device found"},
        {"", "no 2g wifi-device found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Board b(c.wireless, service::mt3000Board());
        auto list = b.driver.ListIfaces(kBg);
        ASSERT_FALSE(list);
        EXPECT_EQ(list.error().message(), c.error);
    }
}

// Channel 0 is written as auto. The key holds a quote and a dollar sign, so each script comparison
// also exercises shell quoting.
WirelessIfaceInfo edit(const char* name, const char* encryption, const char* hwmode, const char* htmode) {
    return WirelessIfaceInfo{.Channel = 0,
                             .Encryption = encryption,
                             .Hidden = false,
                             .Htmode = htmode,
                             .Hwmode = hwmode,
                             .IfaceName = name,
                             .Key = "it's $key",
                             .Ssid = "my net",
                             .Network = "lan"};
}

TEST(MtkWifi, EditWritesTheInterfaceAndItsRadioLineForLine) {
    Board b(wifitest::kMt3000, service::mt3000Board());
    auto info = edit("wifi2g", "WPA3-SAE", "11b/g/n/ax", "auto");
    info.Hidden = true;
    ASSERT_FALSE(b.driver.WirelessEditIface(kBg, info));
    // The quote in the key is written by closing the string, adding an escaped quote and reopening
    // it, and the single quotes keep $key from being expanded. Channel and htmode go to the radio,
    // the other settings to the interface. The network stays lan, so wifi reload is enough.
    EXPECT_EQ(b.script(),
              "uci set wireless.wifi2g.ssid='my net'\n"
              "uci set wireless.wifi2g.encryption='sae'\n"
              "uci set wireless.wifi2g.key='it'\\''s $key'\n"
              "uci set wireless.mt798111.channel='auto'\n"
              "uci set wireless.wifi2g.hidden='1'\n"
              "uci -q delete wireless.wifi2g.noscan\n"
              "uci set wireless.mt798111.htmode='HE40'\n"
              "uci set wireless.wifi2g.network='lan'\n"
              "uci commit wireless\n"
              "wifi reload\n");

    // On 5 GHz no noscan line; a move to another network restarts the network.
    info = edit("wifi5g", "OPEN", "11a/n/ac/ax", "160");
    info.Channel = 149;
    info.Network = "iot";
    ASSERT_FALSE(b.driver.EditOneIface(kBg, info));
    // An exact match relies on script() giving back just what ran since the previous call, as the
    // wifi2g lines must not show up again. hidden is deleted because the new record leaves it
    // false, though wifi5g was stored as hidden.
    EXPECT_EQ(b.script(),
              "uci set wireless.wifi5g.ssid='my net'\n"
              "uci set wireless.wifi5g.encryption='none'\n"
              "uci set wireless.wifi5g.key='it'\\''s $key'\n"
              "uci set wireless.mt798112.channel='149'\n"
              "uci -q delete wireless.wifi5g.hidden\n"
              "uci set wireless.mt798112.htmode='HE160'\n"
              "uci set wireless.wifi5g.network='iot'\n"
              "uci commit wireless\n"
              "/etc/init.d/network restart\n");
}

TEST(MtkWifi, EditRefusesWhatTheBoardDoesNotOffer) {
    struct Case {
        const char* name;
        const service::MtkBoard& board;
        WirelessIfaceInfo info;
        const char* error;
    };
    // Each record breaks one rule and is otherwise valid for its board, so the expected message is
    // the one reached. Widths are given as titles: HE40 is what auto is stored as, yet it is
    // refused as input. lonely5 exists but names no radio, which leaves nowhere to write channel
    // and width.
    const Case cases[] = {
        {"title not offered", service::kv52000Board(), edit("wifi2g", "WPA2-PSK", "11axg", "auto"),
         "invalid encryption"},
        {"missing guest", service::mt3000Board(), edit("guest5g", "OPEN", "", ""), "Enable guest wifi first"},
        {"width", service::mt3000Board(), edit("wifi2g", "OPEN", "11b/g/n/ax", "HE40"), "invalid htmode"},
        {"5 GHz mode on 2.4 GHz", service::mt3000Board(), edit("wifi2g", "OPEN", "11a/n/ac/ax", "auto"),
         "invalid hwmode"},
        {"another board's mode", service::kv52000Board(), edit("wifi5g", "OPEN", "11a/n/ac/ax", "80"),
         "invalid hwmode"},
        {"no radio", service::mt3000Board(), edit("lonely5", "OPEN", "11a/n/ac/ax", "80"), "device not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(std::string(wifitest::kMt3000) + "config wifi-iface 'lonely5'\n", c.board);
        platform::Error err = b.driver.WirelessEditIface(kBg, c.info);
        EXPECT_EQ(err.message(), c.error);
        // The checks come before the first command, so a refused edit changes nothing on the
        // router.
        EXPECT_TRUE(b.fake.calls().empty());
    }
}

// The radio is shared with the main interface, so a guest edit writes no channel, hwmode or htmode
// line and accepts empty mode and width strings. The network in the record is not written either.
TEST(MtkWifi, GuestEditTouchesOnlyTheInterface) {
    Board b(wifitest::kMt3000, service::kv52000Board());
    ASSERT_FALSE(b.driver.WirelessEditIface(kBg, edit("guest2g", "WPA2-PSK/WPA3-SEA", "", "")));
    EXPECT_EQ(b.script(),
              "uci set wireless.guest2g.ssid='my net'\n"
              "uci set wireless.guest2g.encryption='wpa2pskwpa3psk'\n"
              "uci set wireless.guest2g.key='it'\\''s $key'\n"
              "uci -q delete wireless.guest2g.hidden\n"
              "uci commit wireless\n"
              "wifi reload\n");
}

TEST(MtkWifi, GuestCreationAndPowerScriptsFollowTheBoard) {
    struct Case {
        const service::MtkBoard& board;
        const char* guest;
        const char* want;
    };
    // WIFI_DEV is read before the delete, while section indexes are still those of the stored
    // configuration, and stands in double quotes so that the shell expands it. Deleting the old
    // section first means no option of an earlier guest survives.
    const Case cases[] = {
        {service::mt3000Board(), "guest2g",
         "WIFI_DEV=\"$(uci -q get wireless.@wifi-iface[0].device)\"\n"
         "uci -q delete wireless.guest2g\n"
         "uci set wireless.guest2g=wifi-iface\n"
         "uci set wireless.guest2g.device=\"$WIFI_DEV\"\n"
         "uci set wireless.guest2g.ifname='ra1'\n"
         "uci set wireless.guest2g.mode='ap'\n"
         "uci set wireless.guest2g.network='guest'\n"
         "uci set wireless.guest2g.guest='1'\n"
         "uci set wireless.guest2g.ssid='OrvaneOS-Guest'\n"
         "uci set wireless.guest2g.encryption='psk2'\n"
         "uci set wireless.guest2g.key='guestkey'\n"
         "uci set wireless.guest2g.disabled='0'\n"
         "uci set wireless.guest2g.isolate='1'\n"
         "uci set wireless.guest2g.wds='1'\n"
         "uci commit wireless\n"
         "wifi\n"},
        {service::kv52000Board(), "guest5g",
         "WIFI_DEV=\"$(uci -q get wireless.@wifi-iface[1].device)\"\n"
         "uci -q delete wireless.guest5g\n"
         "uci set wireless.guest5g=wifi-iface\n"
         "uci set wireless.guest5g.device=\"$WIFI_DEV\"\n"
         "uci set wireless.guest5g.ifname='rax1'\n"
         "uci set wireless.guest5g.mode='ap'\n"
         "uci set wireless.guest5g.network='guest'\n"
         "uci set wireless.guest5g.guest='1'\n"
         "uci set wireless.guest5g.ssid='OrvaneOS-5G-Guest'\n"
         "uci set wireless.guest5g.encryption='mixed-psk'\n"
         "uci set wireless.guest5g.key='guestkey'\n"
         "uci set wireless.guest5g.disabled='0'\n"
         "uci set wireless.guest5g.isolate='1'\n"
         "uci set wireless.guest5g.wds='1'\n"
         "uci commit wireless\n"
         "wifi\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guest);
        Board b(wifitest::kMt3000, c.board);
        ASSERT_FALSE(b.driver.EnableGuest(kBg, {.Enable = true, .IfaceName = c.guest}));
        EXPECT_EQ(b.script(), c.want);
    }

    // The boards keep power under different option names, txpower on mt3000 and power on kv52000.
    // The percentage is written as it comes, with no rounding to steps: 69 stays 69.
    Board mt(wifitest::kMt3000, service::mt3000Board());
    ASSERT_FALSE(mt.driver.SetPower(kBg, {.Device = "mt798112", .Txpower = 69}));
    EXPECT_EQ(mt.script(), "uci set wireless.mt798112.txpower='69'\nuci commit wireless\nwifi\n");
    Board kv(wifitest::kKv5200, service::kv52000Board());
    ASSERT_FALSE(kv.driver.SetPower(kBg, {.Device = "radio0", .Txpower = 1}));
    EXPECT_EQ(kv.script(), "uci set wireless.radio0.power='1'\nuci commit wireless\nwifi\n");
}

// The runner's own error has to come back with no text added around it.
TEST(MtkWifi, ScriptFailureIsReturnedUnchanged) {
    wifitest::Router r(wifitest::kMt3000);
    r.fake.on([](const auto&) { return true; }, Reply{.status = 3});
    MtkWifi w(service::mt3000Board());
    EXPECT_EQ(w.SetPower(kBg, {.Device = "mt798111", .Txpower = 5}).message(), "exit status 3");
}

const std::vector<std::string> kAssoc = {"ubus", "-S", "call", "iwinfo", "assoclist"};

std::vector<std::string> assocFor(const char* device) {
    auto argv = kAssoc;
    argv.push_back(fmt::format(R"({{"device":"{}"}})", device));
    return argv;
}

// The boards differ in what a failed call means: mt3000 asks one interface and returns its
// failure, while kv52000 asks several and still uses the other answers.
TEST(MtkWifi, AssociatedStations) {
    {
        SCOPED_TRACE("mt3000 asks ra0 alone and fails with its call");
        wifitest::Router r(wifitest::kMt3000);
        r.fake.onArgs(assocFor("ra0"), {R"({"results":[{"mac":"aa:bb:cc:00:11:2f"},{"mac":"AA:BB:CC:00:11:30"}]})"});
        auto macs = MtkWifi(service::mt3000Board()).AssocMacList(kBg);
        ASSERT_TRUE(macs) << macs.error().message();
        EXPECT_EQ(*macs, (std::set<std::string>{"AA:BB:CC:00:11:2F", "AA:BB:CC:00:11:30"}));
    }
    {
        wifitest::Router r(wifitest::kMt3000);
        r.fake.onArgs(assocFor("ra0"), {.err = "Command failed: Not found\n", .status = 4});
        EXPECT_FALSE(MtkWifi(service::mt3000Board()).AssocMacList(kBg));
    }
    {
        SCOPED_TRACE("kv5200 asks every interface switched on and skips failures");
        // b is switched off and must not be asked. d has no ifname, which counts as an empty
        // device name and is still asked; its reply is the failure to be skipped. That makes three
        // calls.
        wifitest::Router r(
            "config wifi-iface 'a'\n\toption ifname 'ra0'\n"
            "config wifi-iface 'b'\n\toption ifname 'ra1'\n\toption disabled '1'\n"
            "config wifi-iface 'c'\n\toption ifname 'rax0'\n\toption disabled '0'\n"
            "config wifi-iface 'd'\n");
        r.fake.onArgs(assocFor("ra0"), {R"({"results":[{"mac":"aa:00:00:00:00:01"}]})"})
            .onArgs(assocFor("rax0"), {R"({"results":[{"mac":"aa:00:00:00:00:02"},{"mac":"AA:00:00:00:00:01"}]})"})
            .onArgs(assocFor(""), {.status = 4});
        auto macs = MtkWifi(service::kv52000Board()).AssocMacList(kBg);
        ASSERT_TRUE(macs);
        // The address ending in 01 comes from ra0 in lower case and from rax0 in upper case.
        // Converting to upper case before the insert makes them one entry.
        EXPECT_EQ(*macs, (std::set<std::string>{"AA:00:00:00:00:01", "AA:00:00:00:00:02"}));
        EXPECT_EQ(r.fake.calls().size(), 3u);
    }
}

}  // namespace
