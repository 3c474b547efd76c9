/*
 * Drives the port list, the interface status, the page's configuration and its rewrite against a
 * faked router. The three reads combine the link listing, the ubus interface dump, sysfs files and
 * the firewall zones, and are compared as whole JSON replies. The rewrite reads that same state
 * first and then issues uci scripts, so its tests compare the exact sequence of scripts as well as
 * the error. Router holds the shared fixture, and the expected port and interface texts are
 * assembled from common pieces.
 */
#include "service/network/network_interfaces.h"

#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "service/network/network_interface_config.h"
#include "support/background.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"
#include "support/ubus_calls.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

// The fake matches the full argument list, so a changed flag or a different order no longer finds
// this rule.
const std::vector<std::string> kLinks = {"ip", "-pretty", "-detail", "-json", "link", "show"};
using testsupport::kInterfaceDump;

// Every link carries a device/uevent unless said otherwise, so only the kind and name rules decide.
const char* kLinkList = R"([
  {"ifindex":1,"ifname":"lo","flags":["LOOPBACK"],"operstate":"UNKNOWN","link_type":"loopback","address":"00:00:00:00:00:00"},
  {"ifindex":2,"ifname":"eth0","operstate":"UP","master":"br-lan","address":"02:00:00:00:00:01","linkinfo":{"info_kind":""}},
  {"ifindex":3,"ifname":"eth1","operstate":"UP","address":"02:00:00:00:00:02"},
  {"ifindex":4,"ifname":"lan1","operstate":"LOWERLAYERDOWN","master":"br-lan","address":"02:00:00:00:00:03","linkinfo":{"info_kind":"dsa"}},
  {"ifindex":5,"ifname":"wlan0","operstate":"UP","master":"br-lan","address":"02:00:00:00:00:04"},
  {"ifindex":6,"ifname":"br-lan","operstate":"UP","address":"02:00:00:00:00:05","linkinfo":{"info_kind":"bridge"}},
  {"ifindex":7,"ifname":"veth0","operstate":"UP","master":"br-lan","address":"02:00:00:00:00:06","linkinfo":{"info_kind":"veth"}}
])";

// Each entry tests one rule. docker and loopback appear in no expected interface list, wan and
// wan6 share eth1, wan6 is the DHCPv6 one that the page's configuration leaves out, and guest has
// no device at all.
const char* kDumpAnswer = R"({"interface":[
  {"interface":"lan","device":"br-lan","proto":"static","ipv4-address":[{"address":"192.168.1.1","mask":24}]},
  {"interface":"docker","device":"docker0","proto":"none"},
  {"interface":"wan","device":"eth1","proto":"dhcp","ipv4-address":[{"address":"203.0.113.5","mask":24}]},
  {"interface":"wan6","device":"eth1","proto":"dhcpv6","ipv6-address":[{"address":"2001:db8::5","mask":64}]},
  {"interface":"loopback","device":"lo","proto":"static"},
  {"interface":"guest","proto":"static"}
]})";

// Two zones list "lan": the later one names its zone.
const char* kLanZoneFirewall =
    "config zone\n\toption name 'lan'\n\tlist network 'lan'\n"
    "config zone\n\toption name 'wan'\n\tlist network 'wan'\n\tlist network 'wan6'\n"
    "config zone\n\toption name 'mgmt'\n\tlist network 'lan'\n";

// A router with a LAN bridge and one WAN port. Tests may add files and further rules after
// construction, before they call the service.
struct Router {
    FixtureTree tree;
    FakeExecutor fake;

    Router() {
        for (const char* link : {"lo", "eth0", "eth1", "lan1", "wlan0", "br-lan", "veth0"}) {
            if (std::string_view(link) != "lo") tree.write(fmt::format("/sys/class/net/{}/device/uevent", link), "");
        }
        // Just eth0 has a complete set of readable values, so it shows every optional port key.
        // The byte counts divide by 1024: 1536 gives "1.5 KiB" and 2048 gives "2.0 KiB".
        tree.write("/sys/class/net/eth0/speed", "1000\n");
        tree.write("/sys/class/net/eth0/duplex", "full\n");
        tree.write("/sys/class/net/eth0/statistics/tx_bytes", "1536\n");
        tree.write("/sys/class/net/eth0/statistics/tx_packets", "12\n");
        tree.write("/sys/class/net/eth0/statistics/rx_bytes", "2048\n");
        tree.write("/sys/class/net/eth0/statistics/rx_packets", "3\n");
        // A speed of -1 must not be printed, so the expected text of eth1 has no linkSpeed.
        tree.write("/sys/class/net/eth1/speed", "-1\n");
        // An unreadable byte count becomes "0 B", and with no rx_packets file the packet number
        // stays blank, hence "0 B (pkts.)". lan1 has no tx files, so its tx_packets key is absent.
        tree.write("/sys/class/net/lan1/statistics/rx_bytes", "junk\n");
        tree.write("/etc/config/firewall", kLanZoneFirewall);
        fake.onArgs(kLinks, Reply{kLinkList}).onArgs(kInterfaceDump, Reply{kDumpAnswer});
    }
};

// The %s is the slot for interfaceNames, which port() fills. The second literal needs the j
// delimiter because its text contains a closing parenthesis followed by a quote, which would end a
// plain raw string.
const std::string kEth0 =
    R"({"duplex":"full","interfaceNames":%s,"linkSpeed":"1000 Mbit/s","linkState":"UP","macAddress":"02:00:00:00:00:01",)"
    R"j("master":"br-lan","name":"eth0","rx_packets":"2.0 KiB (3pkts.)","tx_packets":"1.5 KiB (12pkts.)"})j";
const std::string kEth1 = R"({"interfaceNames":%s,"linkState":"UP","macAddress":"02:00:00:00:00:02","name":"eth1"})";
const std::string kLan1 =
    R"({"interfaceNames":%s,"linkState":"LOWERLAYERDOWN","macAddress":"02:00:00:00:00:03","master":"br-lan",)"
    R"j("name":"lan1","rx_packets":"0 B (pkts.)"})j";

// Fills the slot with ready-made JSON. The default null is what a port looks like inside the
// interface and configuration replies, since the port list alone names the interfaces. A pattern
// without %s makes replace throw, because find then returns npos.
std::string port(std::string pattern, std::string_view names = "null") {
    return pattern.replace(pattern.find("%s"), 2, names);
}

// These strings are built at start-up from the port patterns above, so they must stay below them
// in this file. eth0 and lan1 belong to lan because their master is br-lan; wlan0 and veth0 have
// the same master but are not listed as ports.
const std::string kLanInfo = R"({"deviceNames":["eth0","lan1"],"firewallType":"mgmt","ipv4Addr":"192.168.1.1",)"
                             R"("name":"lan","portName":"br-lan","ports":[)" +
                             port(kEth0) + "," + port(kLan1) + R"(],"proto":"static"})";
// eth1 has no master: the interface's device is the port itself, so portName and the single device
// name are equal.
const std::string kWanInfo = R"({"deviceNames":["eth1"],"firewallType":"wan","ipv4Addr":"203.0.113.5","name":"wan",)"
                             R"("portName":"eth1","ports":[)" +
                             port(kEth1) + R"(],"proto":"dhcp"})";
const std::string kWan6Info = R"({"deviceNames":["eth1"],"firewallType":"wan","ipv6Addr":"2001:db8::5","name":"wan6",)"
                              R"("portName":"eth1","ports":[)" +
                              port(kEth1) + R"(],"proto":"dhcpv6"})";
// An interface without a device or a zone loses portName and firewallType, while deviceNames is
// null and ports is an empty list. The page sees that difference, so keep both forms.
const std::string kGuestInfo = R"({"deviceNames":null,"name":"guest","ports":[],"proto":"static"})";

using testsupport::reply;

using testsupport::kBg;

TEST(NetworkPorts, Replies) {
    Router router;
    // Names reach a port in two ways: eth0 and lan1 get "lan" through their bridge, and eth1 gets
    // "wan" and "wan6" directly, in dump order.
    EXPECT_EQ(reply(service::NetworkPortList(kBg)), R"({"result":{"ports":[)" + port(kEth0, R"(["lan"])") + "," +
                                                        port(kEth1, R"(["wan","wan6"])") + "," +
                                                        port(kLan1, R"(["lan"])") + "]}}");
    EXPECT_EQ(reply(service::NetworkInterfaceStatus(kBg)),
              R"({"result":{"interfaces":[)" + kLanInfo + "," + kWanInfo + "," + kWan6Info + "," + kGuestInfo + "]}}");
    // Same interfaces as the status reply except wan6, which is dropped for its dhcpv6 protocol.
    EXPECT_EQ(reply(service::NetworkInterfaceGetConfig(kBg)),
              R"({"result":{"devices":[)" + port(kEth0) + "," + port(kEth1) + "," + port(kLan1) +
                  R"(],"interfaces":[)" + kLanInfo + "," + kWanInfo + "," + kGuestInfo + "]}}");
}

// With its only interface filtered out, the interface list is null, while the empty device list is
// still written as [].
TEST(NetworkPorts, NoInterfaceLeftIsNull) {
    FixtureTree tree;
    FakeExecutor fake;
    fake.onArgs(kLinks, Reply{"[]"})
        .onArgs(kInterfaceDump, Reply{R"({"interface":[{"interface":"wan6","proto":"dhcpv6"}]})"});
    EXPECT_EQ(reply(service::NetworkInterfaceGetConfig(kBg)), R"({"result":{"devices":[],"interfaces":null}})");
}

// All three reads depend on both commands, so each case expects one and the same error from all of
// them. A failed link listing passes its own error through, but a failed dump is replaced by a
// fixed message.
TEST(NetworkPorts, Failures) {
    struct Case {
        const char* name;
        Reply links, dump;
        std::string want;
    };
    const Case cases[] = {
        {"link listing fails", Reply{.status = 1}, Reply{kDumpAnswer}, "error: exit status 1"},
        {"link listing is no JSON list", Reply{"{}"}, Reply{kDumpAnswer},
         "error: json: cannot unmarshal object into Go value of type []service.IpInterface"},
        {"dump fails", Reply{kLinkList}, Reply{.status = 2}, "error: 获取网络接口失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        FakeExecutor fake;
        fake.onArgs(kLinks, c.links).onArgs(kInterfaceDump, c.dump);
        EXPECT_EQ(reply(service::NetworkPortList(kBg)), c.want);
        EXPECT_EQ(reply(service::NetworkInterfaceStatus(kBg)), c.want);
        EXPECT_EQ(reply(service::NetworkInterfaceGetConfig(kBg)), c.want);
    }
}

// The rewrite from the page.
bool isBash(const platform::exec::Command& c) { return !c.argv.empty() && c.argv[0] == "bash"; }

// The returned error converts to false on success, which is how the tests below tell the two
// outcomes apart.
platform::Error post(std::string body) {
    platform::io::StringReader in(std::move(body));
    return service::NetworkInterfacePostConfig(platform::Context::background(), in);
}

// Expected text of the final step: firewall before network, and for each package the commit before
// the event that announces it. Doubled braces are fmt escapes, so the first event ends in
// "data":{"package":"firewall"}}.
std::string applyScript() {
    std::string out;
    for (const char* pkg : {"firewall", "network"}) {
        out += fmt::format("uci commit {}\n", pkg);
        out += fmt::format(R"(ubus call service event '{{"type":"config.change", "data":{{"package":"{}"}}}}')", pkg);
        out += "\n";
    }
    return out;
}

// Follows one accepted rewrite through removal, bridge changes, interface settings, zone
// membership and apply.
TEST(NetworkInterfacePostConfig, RewritesInterfacesBridgesAndZones) {
    Router router;
    // The page never names dsm-ext, yet while this link exists it has to be put back into the LAN
    // bridge, because the port list is deleted and rebuilt. The new br-iot does not get it.
    router.tree.mkdir("/sys/class/net/dsm-ext");
    // br-lan is deliberately the second device section: the script must address it as @device[1],
    // so taking the first section would show up here.
    router.tree.write("/etc/config/network",
                      "config device\n\toption name 'br-wan'\n"
                      "config device\n\toption name 'br-lan'\n\toption type 'bridge'\n\tlist ports 'eth0'\n"
                      "config interface 'lan'\n\toption device 'br-lan'\n");
    // Quiet deletes of what is absent fail without a word; that is no failure.
    router.fake.onScript(applyScript(), Reply{}).on(isBash, Reply{.status = 1});
    auto& fake = router.fake;

    // "guest" is left out and goes; "wan6" is DHCPv6, never offered to the page, and stays.
    // The single-device lan still gets its bridge; the hostile proto stays one word.
    ASSERT_FALSE(post(R"({"configs":[
        {"name":"lan","devices":["eth0"],"proto":"static","firewallType":"wan"},
        {"name":"wan","devices":["eth1"],"proto":"dhcp' ; reboot '","firewallType":"wan"},
        {"name":"iot","devices":["eth2","eth3"],"proto":"static","firewallType":"lan"},
        {"name":"cam","devices":[],"proto":"none","firewallType":"nosuchzone"}]})"));

    // Removals come first, then the posted entries in order, each with its bridge before the
    // interface that refers to it, and one apply at the end. @device[-1] means the last section,
    // that is the one just added, so those lines belong in one script. A quote inside a value is
    // written as '\'' to close, escape and reopen the quoting. Only iot gains a zone entry, in
    // zone 0 named lan; cam asks for a zone that does not exist and gets none.
    const std::vector<std::string> want = {
        "uci -q delete 'network.guest'",
        "uci -q delete 'network.@device[1].ports'\nuci add_list 'network.@device[1].ports'='eth0'\n"
        "uci add_list 'network.@device[1].ports'='dsm-ext'\n",
        "uci set 'network.lan'='interface'\nuci set 'network.lan.proto'='static'\n"
        "uci set 'network.lan.device'='br-lan'\n",
        "uci set 'network.wan'='interface'\nuci set 'network.wan.proto'='dhcp'\\'' ; reboot '\\'''\n"
        "uci -q delete 'network.wan.device'\nuci set 'network.wan.device'='eth1'\n",
        "uci add network device\nuci set network.@device[-1].type='bridge'\n"
        "uci set 'network.@device[-1].name'='br-iot'\nuci add_list 'network.@device[-1].ports'='eth2'\n"
        "uci add_list 'network.@device[-1].ports'='eth3'\n",
        "uci set 'network.iot'='interface'\nuci set 'network.iot.proto'='static'\n"
        "uci set 'network.iot.device'='br-iot'\n",
        "uci add_list 'firewall.@zone[0].network'='iot'",
        "uci set 'network.cam'='interface'\nuci set 'network.cam.proto'='none'\nuci -q delete 'network.cam.device'\n",
        applyScript(),
    };
    // Comparing the whole list also fails on an extra, missing or reordered script.
    EXPECT_EQ(fake.scripts(), want);
}

// Matches by substring, so a case's failing text should occur in just the script it is meant to
// break: "uci commit", for example, is in the apply script but not in the revert.
bool scriptHas(const platform::exec::Command& c, std::string_view text) {
    return testsupport::scriptOf(c).find(text) != std::string::npos;
}

// A step that fails ends the rewrite with its error; what was staged is dropped, and nothing
// is committed.
TEST(NetworkInterfacePostConfig, AFailedStepIsTheError) {
    const std::string kDelete = "uci -q delete 'network.guest'";
    // Here br-lan is the sole device section, hence index 0, and no dsm-ext link exists, so eth0
    // is the only port added.
    const std::string kBridge =
        "uci -q delete 'network.@device[0].ports'\nuci add_list 'network.@device[0].ports'='eth0'\n";
    const std::string kLan =
        "uci set 'network.lan'='interface'\nuci set 'network.lan.proto'='static'\n"
        "uci set 'network.lan.device'='br-lan'\n";
    const std::string kWan =
        "uci set 'network.wan'='interface'\nuci set 'network.wan.proto'='dhcp'\n"
        "uci -q delete 'network.wan.device'\nuci set 'network.wan.device'='eth1'\n";
    // Both packages are reverted, since changes to either may be staged by the time a step fails.
    const std::string kRevert = "uci revert network\nuci revert firewall\n";
    // Complaints end in a newline that the expected messages lack, so the error text is trimmed
    // before it is reported.
    const Reply kComplaint{.err = "uci: Invalid argument\n", .status = 1};
    struct Case {
        const char* name;
        std::string failing;  // a text of the script that gets `reply`
        Reply reply;
        // Reply to the revert script; the empty form lets it succeed.
        Reply revert;
        std::string error;  // empty: success
        std::vector<std::string> scripts;
    };
    // For the uci steps, error output decides: bash returns the status of its last command, so a
    // complaint with status 0 is still a failure, while a silent status 1 is not. The apply step
    // is judged by its status, so a silent 1 there is an error. In each failing case the list
    // stops at the broken script and then holds the revert alone; a failed revert is added to the
    // original error and does not replace it.
    const Case cases[] = {
        {"a uci complaint",
         "@device[0].ports",
         kComplaint,
         {},
         "bridge br-lan: uci: Invalid argument",
         {kDelete, kBridge, kRevert}},
        {"a complaint before the script's last command, which worked",
         "network.wan.proto",
         {.err = "uci: Invalid argument\n"},
         {},
         "interface wan: uci: Invalid argument",
         {kDelete, kBridge, kLan, kWan, kRevert}},
        {"the shell itself fails",
         "network.lan.proto",
         {.err = "bash: uci: command not found\n", .status = 127},
         {},
         "interface lan: bash: uci: command not found",
         {kDelete, kBridge, kLan, kRevert}},
        {"commit and apply fail",
         "uci commit",
         {.status = 1},
         {},
         "apply: exit status 1",
         {kDelete, kBridge, kLan, kWan, applyScript(), kRevert}},
        {"the revert fails too",
         "@device[0].ports",
         kComplaint,
         {.status = 1},
         "bridge br-lan: uci: Invalid argument (its staged changes stay: exit status 1)",
         {kDelete, kBridge, kRevert}},
        {"a quiet delete of what is absent",
         "network.guest",
         {.status = 1},
         {},
         "",
         {kDelete, kBridge, kLan, kWan, applyScript()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/network", "config device\n\toption name 'br-lan'\n\toption type 'bridge'\n");
        // Rules go from special to general: the broken step, the revert, then success for other
        // bash scripts. The lambda refers to c, which outlives the router declared in this
        // iteration.
        router.fake.on([&](const auto& cmd) { return scriptHas(cmd, c.failing); }, c.reply)
            .onScript(kRevert, c.revert)
            .on(isBash, Reply{});
        platform::Error e = post(R"({"configs":[
            {"name":"lan","devices":["eth0"],"proto":"static","firewallType":"lan"},
            {"name":"wan","devices":["eth1"],"proto":"dhcp","firewallType":"wan"}]})");
        // A successful rewrite yields an empty message, so one comparison covers both outcomes.
        EXPECT_EQ(e.message(), c.error);
        EXPECT_EQ(router.fake.scripts(), c.scripts);
    }
}

// Validation has to finish before the router is touched, because an interface name becomes part of
// the uci path network.<name>.
TEST(NetworkInterfacePostConfig, RefusedBeforeAnyCommand) {
    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    // A missing configs key and an empty list are treated alike: both would mark every offered
    // interface for deletion. A name such as @zone[0] has no shell text but is uci syntax for a
    // section chosen by type and index, so quoting alone would not stop it.
    const Case cases[] = {
        {"empty body", "", "unexpected end of JSON input"},
        {"no entries: every interface would go", R"({"configs":[]})", "no interface configured"},
        {"no configs key", R"({"other":1})", "no interface configured"},
        {"name with shell text", R"({"configs":[{"name":"lan; reboot","proto":"static"}]})",
         R"(invalid interface name "lan; reboot")"},
        {"name that selects another section", R"({"configs":[{"name":"@zone[0]","proto":"static"}]})",
         R"(invalid interface name "@zone[0]")"},
        {"empty name", R"({"configs":[{"name":"","proto":"static"}]})", R"(invalid interface name "")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        FakeExecutor fake;  // no rules: any command fails the test
        platform::Error e = post(c.body);
        EXPECT_EQ(e.message(), c.error);
        // Checks calls() and not just scripts(), so even the read-only ip and ubus commands must
        // not have run.
        EXPECT_TRUE(fake.calls().empty());
    }
}

// The body is valid, so this gets past the name checks and stops at reading the current
// interfaces. Without that list the rewrite cannot tell which ones to remove.
TEST(NetworkInterfacePostConfig, UnreadableConfigurationChangesNothing) {
    FixtureTree tree;
    FakeExecutor fake;
    fake.onArgs(kLinks, Reply{kLinkList}).onArgs(kInterfaceDump, Reply{.status = 1});
    EXPECT_EQ(post(R"({"configs":[{"name":"wan","proto":"dhcp"}]})").message(), "获取网络接口失败");
    // The link listing and the dump may run here; what must not appear is a script that changes
    // something.
    EXPECT_TRUE(fake.scripts().empty());
}

}  // namespace
