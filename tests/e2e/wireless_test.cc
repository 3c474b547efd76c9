// The wireless routes of tarnvale in the sandbox, on an MT3000 router tree: the real shell
// scripts run against the fake uci, and the reloads reach the recording stand-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tarnvale_sandbox.h"

namespace {

namespace fs = std::filesystem;
using e2e::blocks;
using testsupport::Sandbox;

const std::string kMt3000Fixture = std::string(TV_DEMO_FIXTURE) + "/../wifi-mt3000";
const std::string kQcaFixture = std::string(TV_DEMO_FIXTURE) + "/../wifi-qca";

// The prelude ends by starting the service and waiting for its listener, so a script's own
// commands meet a running service, and the router's files must be in the tree before
// `sandbox_.shell` is called.
const std::string kWirelessPrelude = e2e::servePrelude("wireless");

class WirelessRoutes : public e2e::TarnvaleSandbox {
protected:
    // The router's own configuration over the demo tree.
    void board(const std::string& fixture) {
        // Files found in both trees take the board's version, and those only in the demo tree
        // stay. Without `overwrite_existing` the copy throws at the first file that exists
        // already.
        fs::copy(fixture, sandbox_.fixture().root(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// Spliced into expected replies that are compared as text, so order and spelling count: "WPA3-SEA"
// is the form the service lists and the form the QCA test sends in its edit.
const char* kEncryptions = R"("encryptSelects":["OPEN","WPA2-PSK","WPA/WPA2-PSK","WPA3-SAE","WPA2-PSK/WPA3-SEA"])";

// The steps of the script build on each other: the list is read before anything is written, the
// power change comes before the copy of the wireless file so that the comparison sees only the
// setup call, and the log is printed last so that it covers every request.
TEST_F(WirelessRoutes, ListPowerQuickSetupAndAGuestNetworkFromNothing) {
    board(kMt3000Fixture);
    auto r = sandbox_.shell(kWirelessPrelude + R"sh(
show list curl -s -H "$S" "$G/list-iface/"
post power set-device-power '{"device":"mt798112","txpower":0}'
show "power stored" uci get wireless.mt798112.txpower
cp /etc/config/wireless /tmp/before
post "setup unchanged" setup '{"wifi2g":{"ifaceName":"wifi2g","ssid":"Orchard","key":"apples123"},"wifi5g":{"ifaceName":"wifi5g","ssid":"Orchard-5G","key":"pears4567"}}'
echo "== setup wrote"
[[ "$(cat /etc/config/wireless)" == "$(cat /tmp/before)" ]] && echo nothing || echo changed
uci changes
post "guest on" enable-iface '{"ifaceName":"guest2g","enable":true}'
show wireless uci show wireless.guest2g
show network eval 'uci show network.guest_dev; uci show network.guest'
show dhcp uci show dhcp.guest
show firewall eval 'for s in guest guest_wan guest_dns guest_dhcp; do uci show firewall.$s; done'
show staged uci changes
show "guest key" uci get tarnvale.main.guest_key
post "bad mode" edit-iface '{"ifaceName":"wifi2g","encryption":"OPEN","htmode":"auto","hwmode":"11a/n/ac/ax"}'
show log cat /tmp/serve.log
)sh");
    // The prelude exits with 1 when no listener answers. Stopping here shows the script's output
    // instead of a row of comparisons with empty blocks.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    // Some fields appear only where they apply: `disabled` on mesh5g alone, `ifaceIndex` on the
    // second interface of each radio, and no `key` where the encryption is "none". There is no
    // guest2g entry yet, so the later enable-iface call has to create the section.
    EXPECT_EQ(b["list"],
              std::string(R"({"result":{"ifaces":[)") + R"({"band":"5g","channel":36,"device":"mt798112",)" +
                  kEncryptions +
                  R"(,"encryption":"WPA/WPA2-PSK","htmode":"80","hwmode":"11a/n/ac/ax",)"
                  R"("hwmodeSelects":["11a/n/ac/ax"],"ifaceName":"wifi5g","ifname":"rax0","key":"pears4567",)"
                  R"("ssid":"Orchard-5G","txpower":60,"network":"lan"},)"
                  R"({"band":"2g","channel":6,"device":"mt798111",)" +
                  kEncryptions +
                  R"(,"encryption":"WPA2-PSK","htmode":"auto","hwmode":"11b/g/n/ax",)"
                  R"("hwmodeSelects":["11b/g/n/ax"],"ifaceName":"wifi2g","ifname":"ra0","key":"apples123",)"
                  R"("ssid":"Orchard","txpower":80,"network":"lan"},)"
                  R"({"band":"5g","channel":36,"device":"mt798112","disabled":true,)" +
                  kEncryptions +
                  R"(,"encryption":"none","htmode":"80","hwmode":"11a/n/ac/ax",)"
                  R"("hwmodeSelects":["11a/n/ac/ax"],"ifaceIndex":1,"ifaceName":"mesh5g","ifname":"rax2",)"
                  R"("ssid":"Backhaul","txpower":60,"network":"lan"},)"
                  R"({"band":"2g","channel":6,"device":"mt798111",)" +
                  kEncryptions +
                  R"(,"encryption":"none","htmode":"auto","hwmode":"11b/g/n/ax",)"
                  R"("hwmodeSelects":["11b/g/n/ax"],"ifaceIndex":1,"ifaceName":"iot2g","ifname":"ra2",)"
                  R"("ssid":"Sensors","txpower":80,"network":"iot"}]}})"
                  "\n");
    EXPECT_EQ(b["power"], "{\"success\":0}\n");
    // The request sent 0 and the list had shown 60, but 100 is stored: a zero is not written
    // through as it stands.
    EXPECT_EQ(b["power stored"], "100\n");
    EXPECT_EQ(b["setup unchanged"], "{\"success\":0}\n");
    // `uci changes` prints under the same heading, so this single line shows both that the file's
    // text is the same and that no change is left staged.
    EXPECT_EQ(b["setup wrote"], "nothing\n");
    EXPECT_EQ(b["guest on"], "{\"success\":0}\n");
    // The router's own guest key, made on first use and kept in the program's settings.
    const std::string key = b["guest key"].substr(0, b["guest key"].find('\n'));
    EXPECT_THAT(key, testing::MatchesRegex("[A-Za-z0-9]{16}"));
    // The radio came from the first interface section, through the script's variable.
    EXPECT_EQ(b["wireless"],
              "wireless.guest2g=wifi-iface\n"
              "wireless.guest2g.device='mt798111'\n"
              "wireless.guest2g.ifname='ra1'\n"
              "wireless.guest2g.mode='ap'\n"
              "wireless.guest2g.network='guest'\n"
              "wireless.guest2g.guest='1'\n"
              "wireless.guest2g.ssid='OrvaneOS-Guest'\n"
              "wireless.guest2g.encryption='psk2'\n"
              "wireless.guest2g.key='" +
                  key +
                  "'\n"
              "wireless.guest2g.disabled='0'\n"
              "wireless.guest2g.isolate='1'\n"
              "wireless.guest2g.wds='1'\n");
    EXPECT_EQ(b["network"],
              "network.guest_dev=device\n"
              "network.guest_dev.type='bridge'\n"
              "network.guest_dev.name='br-guest'\n"
              "network.guest=interface\n"
              "network.guest.proto='static'\n"
              "network.guest.device='br-guest'\n"
              "network.guest.ipaddr='192.168.102.1/24'\n");
    EXPECT_EQ(b["dhcp"],
              "dhcp.guest=dhcp\n"
              "dhcp.guest.interface='guest'\n"
              "dhcp.guest.start='100'\n"
              "dhcp.guest.limit='150'\n"
              "dhcp.guest.leasetime='1h'\n");
    // The script prints the four sections in the order of its loop, so the start belongs to
    // `guest` and the end to `guest_dhcp`; the two checks between them look for lines of
    // `guest_wan` and `guest_dns`.
    EXPECT_THAT(b["firewall"], testing::StartsWith("firewall.guest=zone\nfirewall.guest.name='guest'\n"));
    EXPECT_THAT(b["firewall"], testing::HasSubstr("firewall.guest_wan.dest='wan'\n"));
    EXPECT_THAT(b["firewall"], testing::HasSubstr("firewall.guest_dns.proto='tcp udp'\n"));
    EXPECT_THAT(b["firewall"], testing::EndsWith("firewall.guest_dhcp.target='ACCEPT'\n"));
    EXPECT_EQ(b["staged"], "");
    // The list gives wifi2g "11b/g/n/ax" as its one mode, so the 5 GHz mode is refused, and the
    // calls below hold no reload for it.
    EXPECT_EQ(b["bad mode"], "{\"error\":\"invalid hwmode\",\"success\":-1000}\n");
    EXPECT_EQ(b["log"], "");
    // The tree switches namespace access off, which the service's start makes sure of. Power
    // reloads with "wifi"; the unchanged setup ran nothing; the guest network restarted its
    // three services, then Wi-Fi.
    EXPECT_EQ(sandbox_.calls(), (std::vector<std::vector<std::string>>{
                                    {"killall", "startdhns"},
                                    {"ip", "netns", "exec", "dhns", "ip", "addr", "flush", "dev", "dheth1"},
                                    {"wifi"},
                                    {"service", "network", "restart"},
                                    {"service", "dnsmasq", "restart"},
                                    {"service", "firewall", "restart"},
                                    {"wifi"}}));
}

// Three writes give two restarts: the power change reloads with `wifi`, the edit that puts wifi2g
// on "iot" restarts the network, and the refused edit runs nothing.
TEST_F(WirelessRoutes, QcaEditThatMovesTheInterfaceRestartsTheNetwork) {
    board(kQcaFixture);
    sandbox_.addTool("/etc/init.d/network", Sandbox::fakeDirs().back() + "/stand-in");
    auto r = sandbox_.shell(kWirelessPrelude + R"sh(
show list curl -s -H "$S" "$G/list-iface/"
post power set-device-power '{"device":"wifi0","txpower":70}'
post move edit-iface '{"ifaceName":"wifi2g","ssid":"Barn","key":"hayloft1","encryption":"WPA2-PSK/WPA3-SEA","htmode":"auto","hwmode":"11b/g/n/ax/be","network":"iot"}'
post "other band's mode" edit-iface '{"ifaceName":"wifi5g","encryption":"OPEN","htmode":"80","hwmode":"11b/g/n/ax/be","network":"lan"}'
show radio uci show wireless.wifi0
show network uci get wireless.wifi2g.network
show "guest key" uci get tarnvale.main.guest_key
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_THAT(b["list"], testing::StartsWith(R"({"result":{"ifaces":[{"band":"5g","channel":36,"device":"wifi1",)"));
    // A guest interface without a key shows the router's own, kept for when it is enabled.
    EXPECT_THAT(b["guest key"], testing::MatchesRegex("[A-Za-z0-9]{16}\n"));
    // The list is the script's first command and the key is read last, so the match also shows
    // that the writes between them left the key alone. `substr(0, 16)` drops the newline that
    // `blocks` adds.
    EXPECT_THAT(b["list"], testing::HasSubstr(R"("ifaceName":"guest2g","isGuest":true,"key":")" +
                                              b["guest key"].substr(0, 16) + "\""));
    EXPECT_EQ(b["power"], "{\"success\":0}\n");
    EXPECT_EQ(b["move"], "{\"success\":0}\n");
    EXPECT_EQ(b["other band's mode"], "{\"error\":\"invalid hwmode\",\"success\":-1000}\n");
    // Two requests meet in this section: txpower 70 reads back as 21 even after the later edit,
    // whose mode "11b/g/n/ax/be" reads back as `11beg` and whose htmode "auto" as `HT40`.
    EXPECT_EQ(b["radio"],
              "wireless.wifi0=wifi-device\n"
              "wireless.wifi0.type='qcawificfg80211'\n"
              "wireless.wifi0.channel='auto'\n"
              "wireless.wifi0.hwmode='11beg'\n"
              "wireless.wifi0.htmode='HT40'\n"
              "wireless.wifi0.txpower='21'\n");
    EXPECT_EQ(b["network"], "iot\n");
    // After the service's start-up stop of namespace access, as in the run above.
    EXPECT_EQ(sandbox_.calls(), (std::vector<std::vector<std::string>>{
                                    {"killall", "startdhns"},
                                    {"ip", "netns", "exec", "dhns", "ip", "addr", "flush", "dev", "dheth1"},
                                    {"wifi"},
                                    {"network", "restart"}}));
}

// An SSID with an apostrophe is stored as the uci tool writes it, and every wireless route
// still reads the configuration after the service starts again.
TEST_F(WirelessRoutes, ApostropheSsidSurvivesARestart) {
    board(kMt3000Fixture);
    // In the shell, `'"'"'` closes the single-quoted text, adds an apostrophe in double quotes and
    // opens it again, so the request carries "Bob's Wi-Fi". The restart drops what the service
    // holds in memory, so the list has to come from the stored file.
    auto r = sandbox_.shell(kWirelessPrelude + R"sh(
post edit edit-iface '{"ifaceName":"wifi2g","ssid":"Bob'"'"'s Wi-Fi","key":"apples123","encryption":"WPA2-PSK","htmode":"auto","hwmode":"11b/g/n/ax","network":"lan"}'
show stored grep -h "Bob" /etc/config/wireless
restart
show ssids eval 'curl -s -H "$S" "$G/list-iface/" | grep -o "\"ssid\":\"[^\"]*\""'
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_EQ(b["edit"], "{\"success\":0}\n");
    EXPECT_EQ(b["stored"], "\toption ssid 'Bob'\\''s Wi-Fi'\n");
    // All four names, in the same order as in the first test's list, show that the apostrophe
    // costs none of the other sections.
    EXPECT_EQ(b["ssids"], "\"ssid\":\"Orchard-5G\"\n\"ssid\":\"Bob's Wi-Fi\"\n\"ssid\":\"Backhaul\"\n\"ssid\":\"Sensors\"\n");
}

}  // namespace
