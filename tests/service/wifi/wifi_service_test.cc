/*
 * Drives the wireless service calls from a JSON body to the shell scripts they produce. A test
 * loads a board's package through a Router, sets rules on its fake executor, makes the call and
 * compares the recorded scripts or the error. The scripts are not really run, so a call's effect
 * shows only as script text and the package stays as loaded. Rules are tried in the order they
 * were added, so specific answers have to come before acceptRest().
 */
#include "service/wifi/wifi_service.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/scope_error/scope_err.h"
#include "wifi_fixture.h"

namespace {

using testsupport::Reply;

using BodyOp = platform::Error (*)(const platform::Context&, platform::io::Reader&);

// The background context has no end, so the call can't be cut short by it.
platform::Error call(BodyOp op, const std::string& body) {
    platform::io::StringReader r(body);
    return op(platform::Context::background(), r);
}

// Scripts succeed and probes find nothing, unless a test says otherwise first.
struct Mt3000 : wifitest::Router {
    explicit Mt3000(const std::string& wireless = wifitest::kMt3000) : Router(wireless) {}
    void acceptRest() {
        fake.on([](const auto&) { return true; }, Reply{});
    }
};

// The ssids and keys are those of kMt3000, so on that board this set-up changes nothing. Tests
// make a change by replacing text in a copy.
const char* kQuick = R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"home","key":"secret12"},)"
                     R"("wifi5g":{"ifaceName":"wifi5g","ssid":"home-5","key":"secret55"}})";

// Shows the order of the checks: the body is parsed, its fields are checked, and only then is a
// driver looked for. A bad body therefore gets its own error even on a board without a driver.
TEST(WifiService, RequestsAreCheckedAndAnsweredWithoutADriver) {
    struct Case {
        const char* name;
        BodyOp op;
        const char* body;
        const char* error;  // null: not compatible
    };
    // The key cases mark both ends of the length rule. 21 bytes is refused for 2g, while a 2g key
    // of 20 bytes passes and leaves the 7-byte 5g key to be refused. The 2g key is judged first:
    // beside the 21-byte key the 5g key is a single character, yet the error names 2g.
    const Case cases[] = {
        {"power body", service::WirelessSetDevicePower, "{", "Invalid request"},
        {"edit body", service::WirelessEditIface, R"({"channel":"6"})", "Invalid request"},
        {"enable body", service::WirelessEnableIface, "[]", "Invalid request"},
        {"setup body", service::WirelessQuickSetupIface, R"({"wifi2g":1})", "Invalid request"},
        {"setup without 5g", service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"a","key":"12345678"}})", "Invalid params"},
        {"setup without an ssid", service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","key":"12345678"},"wifi5g":{"ifaceName":"wifi5g","ssid":"b","key":"12345678"}})",
         "Invalid params"},
        {"setup 2g key of 21 bytes", service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"a","key":"123456789012345678901"},)"
         R"("wifi5g":{"ifaceName":"wifi5g","ssid":"b","key":"1"}})",
         "Invalid 2g password"},
        {"setup 5g key of 7 bytes", service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"a","key":"12345678901234567890"},)"
         R"("wifi5g":{"ifaceName":"wifi5g","ssid":"b","key":"1234567"}})",
         "Invalid 5g password"},
        {"power", service::WirelessSetDevicePower, R"({"device":"radio0","txpower":5})", nullptr},
        {"edit", service::WirelessEditIface, R"({"ifaceName":"wifi2g"})", nullptr},
        {"enable", service::WirelessEnableIface, R"({"ifaceName":"guest2g","enable":true})", nullptr},
        {"setup", service::WirelessQuickSetupIface, kQuick, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wifitest::Router r(wifitest::kNoDriver);
        platform::Error err = call(c.op, c.body);
        ASSERT_TRUE(err);
        if (c.error) {
            EXPECT_EQ(err.message(), c.error);
            // A fault in the request is a plain error, without the code and scope that the missing
            // driver carries.
            EXPECT_EQ(err.as<scope_error::ScopeErr>(), nullptr);
        } else {
            EXPECT_EQ(err.message(), "wireless not compatible");
            ASSERT_NE(err.as<scope_error::ScopeErr>(), nullptr);
            EXPECT_EQ(err.as<scope_error::ScopeErr>()->Code(), -10001);
        }
        EXPECT_TRUE(r.fake.calls().empty());
    }
    wifitest::Router r(wifitest::kNoDriver);
    auto list = service::WirelessListIfaces(platform::Context::background());
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().as<scope_error::ScopeErr>()->Scope(), "wireless");
}

// The range is 1 to 100: 0, -5 and 101 become 100, while 1 and 100 are kept. The device has to be
// the plain name of a wifi-device section, so an interface name, an option path, an index form and
// a missing name are refused alike.
TEST(WifiService, PowerOutsideItsRangeIsFullPowerAndOnlyRadiosAreNamed) {
    struct Case {
        const char* body;
        const char* want;  // the script, or the error
    };
    const Case cases[] = {
        {R"({"device":"mt798111","txpower":0})", "uci set wireless.mt798111.txpower='100'\n"},
        {R"({"device":"mt798111","txpower":-5})", "uci set wireless.mt798111.txpower='100'\n"},
        {R"({"device":"mt798111","txpower":101})", "uci set wireless.mt798111.txpower='100'\n"},
        {R"({"device":"mt798111","txpower":1})", "uci set wireless.mt798111.txpower='1'\n"},
        {R"({"device":"mt798112","txpower":100})", "uci set wireless.mt798112.txpower='100'\n"},
        {R"({"device":"wifi2g","txpower":50})", "device not found"},
        {R"({"device":"mt798111.x","txpower":50})", "device not found"},
        {R"({"device":"@wifi-device[0]","txpower":50})", "device not found"},
        {R"({"txpower":50})", "device not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Mt3000 r;
        r.acceptRest();
        platform::Error err = call(service::WirelessSetDevicePower, c.body);
        // A case that expects a script also fails here if the call returns an error, because the
        // message can't equal the script text.
        if (err) {
            EXPECT_EQ(err.message(), c.want);
            continue;
        }
        ASSERT_EQ(r.fake.scripts().size(), 1u);
        EXPECT_EQ(r.fake.scripts()[0], std::string(c.want) + "uci commit wireless\nwifi\n");
    }
}

// The three probes are asked before a guest interface goes on. The answers br-guest, dhcp and zone
// count as a guest network in place.
const char* kNetworkProbe = "uci -q get network.guest_dev.name";
const char* kDhcpProbe = "uci -q get dhcp.guest";
const char* kFirewallProbe = "uci -q get firewall.guest";

struct EnableCase {
    const char* name;
    std::string wireless;
    const char* body;
    std::vector<std::pair<const char*, Reply>> rules;
    std::vector<std::string> scripts;  // every shell text that ran, in order
    const char* error = "";
};

// In this table a main interface takes its radio along when switched on and ends with wifi, while
// a guest ends with wifi reload. When the package already says what is asked, nothing is set or
// committed and only that last command runs. A missing disabled option counts as on, and a missing
// enable in the body counts as off.
TEST(WifiService, EnableSwitchesMainAndGuestInterfaces) {
    const std::string mt = wifitest::kMt3000;
    // kMt3000 with wifi2g's radio switched off.
    std::string off = mt;
    // Inserted in front of the first band option, which is in the mt798111 section. The text ends
    // in a line feed and a tab because the tab before the found place now belongs to the inserted
    // line.
    off.replace(off.find("option band '2g'"), 0, "option disabled '1'\n\t");
    const std::vector<std::pair<const char*, Reply>> present = {
        {kNetworkProbe, {"br-guest\n"}}, {kDhcpProbe, {"dhcp\n"}}, {kFirewallProbe, {"zone\n"}}};
    const EnableCase cases[] = {
        {"main on while its radio is off",
         off,
         R"({"ifaceName":"wifi2g","enable":true})",
         {},
         {"uci set wireless.mt798111.disabled='0'\nuci set wireless.wifi2g.disabled='0'\nuci commit wireless\nwifi\n"}},
        {"main already on", mt, R"({"ifaceName":"wifi2g","enable":true})", {}, {"wifi"}},
        {"main off",
         mt,
         R"({"ifaceName":"wifi5g"})",
         {},
         {"uci set wireless.wifi5g.disabled='1'\nuci commit wireless\nwifi\n"}},
        {"main off while its radio is off", off, R"({"ifaceName":"wifi2g","enable":false})", {}, {"wifi"}},
        {"not a guest and no radio",
         mt + "config wifi-iface 'extra'\n",
         R"({"ifaceName":"extra","enable":true})",
         {},
         {},
         "device not found"},
        {"a name that is not a section name",
         mt,
         R"({"ifaceName":"guest2g.x","enable":true})",
         {},
         {},
         "device not found"},
        {"missing guest off", mt, R"({"ifaceName":"guest5g","enable":false})", {}, {"wifi reload"}},
        {"guest off",
         mt + "config wifi-iface 'guest5g'\n",
         R"({"ifaceName":"guest5g","enable":false})",
         {},
         {"uci set wireless.guest5g.disabled='1'\nuci commit wireless\nwifi reload\n"}},
        {"guest already off", mt, R"({"ifaceName":"guest2g","enable":false})", {}, {"wifi reload"}},
        {"guest on with its network in place",
         mt,
         R"({"ifaceName":"guest2g","enable":true})",
         present,
         {kNetworkProbe, kDhcpProbe, kFirewallProbe,
          "uci set wireless.guest2g.disabled='0'\nuci commit wireless\nwifi reload\n"}},
        {"guest set-up output without its marker",
         mt,
         R"({"ifaceName":"guest2g","enable":true})",
         {{kNetworkProbe, {"br-guest\n"}}, {kDhcpProbe, {"dhcp\n"}}},
         {kNetworkProbe, kDhcpProbe, kFirewallProbe},
         "unexpected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mt3000 r(c.wireless);
        // The case's answers go in first, so a probe answered here doesn't reach the failing
        // default below.
        for (const auto& [text, reply] : c.rules) r.fake.onScript(text, reply);
        // Probes not answered above find nothing; the set-up script prints nothing.
        for (const char* probe : {kNetworkProbe, kDhcpProbe, kFirewallProbe}) r.fake.onScript(probe, {.status = 1});
        // Last, since it matches every command: added earlier it would answer the probes with an
        // empty success.
        r.acceptRest();
        platform::Error err = call(service::WirelessEnableIface, c.body);
        // Without an error the message is empty, so this one comparison covers success too.
        EXPECT_EQ(err.message(), c.error);
        auto scripts = r.fake.scripts();
        // The set-up text is long and is checked in the next test. If it had not run, this would
        // drop the last probe instead and the comparison below would fail.
        if (std::string(c.error) == "unexpected error") scripts.pop_back();  // the set-up itself
        EXPECT_EQ(scripts, c.scripts);
    }
}

// guest5g has no section in kMt3000 and its network is incomplete. Five scripts run: three probes,
// the set-up, then the one that makes the interface.
TEST(WifiService, GuestOnFromNothingMakesTheGuestNetworkThenTheInterface) {
    Mt3000 r;
    // The dhcp probe finds something, but static instead of dhcp, and the dhcp part is still made
    // anew.
    r.fake.onScript(kNetworkProbe, {.status = 1})
        .onScript(kDhcpProbe, {"static\n"})
        .onScript(kFirewallProbe, {.status = 1})
        .on([](const auto& c) { return testsupport::scriptOf(c).ends_with("echo guest-network-ok\n"); },
            {"ok\nguest-network-ok\n"});
    r.acceptRest();
    ASSERT_FALSE(call(service::WirelessEnableIface, R"({"ifaceName":"guest5g","enable":true})"));
    auto scripts = r.fake.scripts();
    ASSERT_EQ(scripts.size(), 5u);
    const std::string setup = scripts[3];
    // The three parts, in order, each from its delete to its restart.
    size_t network = setup.find("uci -q delete network.guest_dev\n");
    size_t dhcp = setup.find("uci -q delete dhcp.guest\n");
    size_t firewall = setup.find("uci -q delete firewall.guest\n");
    EXPECT_EQ(network, 0u);
    EXPECT_LT(network, dhcp);
    EXPECT_LT(dhcp, firewall);
    // 48 lines: 47 in the three parts and the closing echo, so a lost or doubled command shows.
    EXPECT_EQ(std::count(setup.begin(), setup.end(), '\n'), 11 + 8 + 28 + 1);
    EXPECT_TRUE(setup.ends_with("uci commit firewall\nservice firewall restart\necho guest-network-ok\n"));
    EXPECT_NE(setup.find("uci commit network\nservice network restart\nuci -q delete dhcp.guest\n"), std::string::npos);
    // The new section needs a radio, which is read from the second wifi-iface, as the index starts
    // at 0. In kMt3000 that is wifi5g, so the radio is mt798112.
    EXPECT_TRUE(scripts[4].starts_with("WIFI_DEV=\"$(uci -q get wireless.@wifi-iface[1].device)\"\n"));
    EXPECT_TRUE(scripts[4].ends_with("uci commit wireless\nwifi\n"));

    // Built while the first router still lives; its executor is the one that answers now. The
    // probes get an empty success here, which doesn't count as a network in place, so the set-up
    // runs and its exit status becomes the error.
    Mt3000 failing;
    failing.fake.on([](const auto& c) { return testsupport::scriptOf(c).ends_with("echo guest-network-ok\n"); },
                    {.status = 2});
    failing.acceptRest();
    EXPECT_EQ(call(service::WirelessEnableIface, R"({"ifaceName":"guest5g","enable":true})").message(),
              "exit status 2");
}

TEST(WifiService, QuickSetupWritesBothBandsUnlessNothingChanged) {
    {
        SCOPED_TRACE("unchanged");
        Mt3000 r;
        // No rule is set, so the request has to be found equal to the package before a command is
        // run.
        EXPECT_FALSE(call(service::WirelessQuickSetupIface, kQuick));
        EXPECT_TRUE(r.fake.calls().empty());
    }
    SCOPED_TRACE("only the 5 GHz key changes, to the 2.4 GHz one");
    Mt3000 r;
    r.acceptRest();
    std::string body = kQuick;
    // Both bands now share a key. The new key has to be compared with the band's own old one, or
    // this change would be missed.
    body.replace(body.find("secret55"), 8, "secret12");
    // Fields that quick set-up doesn't take from the body: the script below still sets channel
    // auto, deletes hidden and uses HE80.
    body.replace(body.find(R"("ifaceName":"wifi5g")"), 0, R"("hidden":true,"channel":44,"hwmode":"x",)");
    ASSERT_FALSE(call(service::WirelessQuickSetupIface, body));
    // One changed band rewrites both, 2.4 GHz first. psk-mixed replaces the board's psk2 and
    // sae-mixed, and only the 2.4 GHz script deletes noscan.
    EXPECT_EQ(r.fake.scripts(), (std::vector<std::string>{"uci set wireless.wifi2g.ssid='home'\n"
                                                          "uci set wireless.wifi2g.encryption='psk-mixed'\n"
                                                          "uci set wireless.wifi2g.key='secret12'\n"
                                                          "uci set wireless.mt798111.channel='auto'\n"
                                                          "uci -q delete wireless.wifi2g.hidden\n"
                                                          "uci -q delete wireless.wifi2g.noscan\n"
                                                          "uci set wireless.mt798111.htmode='HE40'\n"
                                                          "uci set wireless.wifi2g.network=''\n"
                                                          "uci commit wireless\n"
                                                          "/etc/init.d/network restart\n",
                                                          "uci set wireless.wifi5g.ssid='home-5'\n"
                                                          "uci set wireless.wifi5g.encryption='psk-mixed'\n"
                                                          "uci set wireless.wifi5g.key='secret12'\n"
                                                          "uci set wireless.mt798112.channel='auto'\n"
                                                          "uci -q delete wireless.wifi5g.hidden\n"
                                                          "uci set wireless.mt798112.htmode='HE80'\n"
                                                          "uci set wireless.wifi5g.network=''\n"
                                                          "uci commit wireless\n"
                                                          "/etc/init.d/network restart\n"}));
}

TEST(WifiService, QuickSetupGivesEachBoardAModeOfItsOwnLists) {
    const std::pair<const char*, const char*> boards[] = {
        {wifitest::kMt3000, "mt798111"}, {wifitest::kKv5200, "radio0"}, {wifitest::kQca, "wifi0"}};
    for (auto [wireless, radio2G] : boards) {
        SCOPED_TRACE(radio2G);
        Mt3000 r(wireless);
        r.acceptRest();
        std::string body = kQuick;
        // On kMt3000 the plain body would change nothing and no script would run; the other two
        // boards differ from it already.
        body.replace(body.find("secret55"), 8, "changed5");
        EXPECT_FALSE(call(service::WirelessQuickSetupIface, body));
        ASSERT_EQ(r.fake.scripts().size(), 2u);
        // The 2.4 GHz script comes first, and it has to name the radio that the board's wifi2g
        // section points to.
        EXPECT_NE(r.fake.scripts()[0].find(fmt::format("uci set wireless.{}.channel='auto'\n", radio2G)),
                  std::string::npos);
    }
}

TEST(WifiService, ControlCharactersAndStrangeNamesNeverReachAScript) {
    struct Case {
        BodyOp op;
        std::string body;
        const char* error;
    };
    // The escapes stand in raw strings, so the JSON parser turns them into the control bytes: a
    // line feed, a NUL and a carriage return. The key with the carriage return is 9 bytes long and
    // passes the length check, so the refusal comes from the control byte.
    const Case cases[] = {
        {service::WirelessEditIface, R"({"ifaceName":"wifi2g","ssid":"a\nb","encryption":"OPEN"})", "invalid ssid"},
        {service::WirelessEditIface, R"({"ifaceName":"guest2g","key":"k\u0000ey","encryption":"OPEN"})", "invalid key"},
        {service::WirelessEditIface, R"({"ifaceName":"wifi2g;reboot","encryption":"OPEN"})", "device not found"},
        {service::WirelessEditIface, R"({"ifaceName":"@wifi-iface[0]","encryption":"OPEN"})", "device not found"},
        // An encryption the board does not offer is answered first, whatever the name.
        {service::WirelessEditIface, R"({"encryption":"WEP"})", "invalid encryption"},
        {service::WirelessEditIface, R"({"ifaceName":"guest2g;reboot","encryption":"WEP"})", "invalid encryption"},
        {service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"home","key":"secret12\r"},)"
         R"("wifi5g":{"ifaceName":"wifi5g","ssid":"home-5","key":"secret55"}})",
         "invalid key"},
        {service::WirelessQuickSetupIface,
         R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"home","key":"secret12"},)"
         R"("wifi5g":{"ifaceName":"wifi 5g","ssid":"home-5","key":"secret55"}})",
         "device not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // acceptRest() is left out: a refused request must not run even a probe.
        Mt3000 r;
        EXPECT_EQ(call(c.op, c.body).message(), c.error);
        EXPECT_TRUE(r.fake.calls().empty());
    }
}

}  // namespace
