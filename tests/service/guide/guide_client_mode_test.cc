/*
 * Posts client-mode requests to a scripted router and compares both the reply and the exact order
 * of the commands that ran. An accepted request stages protocol, address, gateway, DNS, the
 * removal of lan6, masquerading and, if asked for, the LAN's DHCP server, and commits last. A
 * request refused for its content runs no command at all, while a step that fails midway ends the
 * run before the commit, except for the protocol step. Reading goes the other way: stored options
 * come first, and ubus is asked when a DHCP WAN has no stored address.
 */
#include "service/guide/guide_client_mode.h"

#include <gtest/gtest.h>

#include "guide_router.h"
#include "support/background.h"

namespace {

using namespace guidetest;

// The call as an argument list, for registering an answer. The list of commands that ran shows the
// same call joined with blanks.
const std::vector<std::string> kWanStatus = {"ubus", "-S", "call", "network.interface.wan", "status"};

// Both interfaces first get defaultroute=0, then the WAN's is deleted, so the LAN gives up the
// default route and the WAN falls back to the default of having one. Without `set -e` a failing
// line does not stop the ones after it, and the last line gives the exit status.
std::string protoLines(const std::string& proto) {
    return "uci set network.wan.defaultroute=0\nuci set network.lan.defaultroute=0\nuci del network.wan.defaultroute\n"
           "uci set network.wan.proto=" +
           proto;
}
// `uci del` fails on an option that is not there, so these lines stand before any `set -e`; behind
// it, a WAN without an address would end the script.
const std::string kDropAddress = "uci del network.wan.ipaddr\nuci del network.wan.netmask";
// The old list is deleted first, because add_list would append to it. The deletion may fail and so
// precedes `set -e`; from there on each failure counts. peerdns=0 keeps servers from the lease out
// of use.
const std::string kManualDns = "uci del network.wan.dns\nset -e\nuci set network.wan.peerdns=0";
const std::string kNoLan6 = "uci -q delete network.lan6";
// Setting an option to an empty value removes it in uci. Zone indexes start at 0, so this is the
// second zone section.
const std::string kMasqOff = "uci -q set 'firewall.@zone[1].masq='";
// ra_flags is a list and is emptied before the two flags are added, or repeated posts would pile
// them up. Deleting `ignore` may fail when it is not set, which does no harm here since the script
// has no `set -e`.
const std::string kDhcpServer =
    "uci set dhcp.lan.dhcpv6=server\nuci set dhcp.lan.ra=server\nuci set dhcp.lan.ra_slaac=1\n"
    "uci del dhcp.lan.ra_flags\nuci add_list dhcp.lan.ra_flags=managed-config\n"
    "uci add_list dhcp.lan.ra_flags=other-config\nuci del dhcp.lan.ignore\nuci set dhcp.lan.dhcpv4=server";

TEST(GuideClientMode, PostStagesModeAddressAndDns) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
        // The commands in the order they ran. Empty means the request was refused before anything
        // was staged.
        Lines ran;
    };
    // Left open at the end so that a case can add its fields. A case that repeats a key, such as
    // "staticIp", relies on the later one winning.
    const std::string staticWan =
        R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0","gateway":"203.0.113.1",)";
    const Case cases[] = {
        {"static with manual DNS",
         staticWan + R"("dnsProto":"manual","manualDnsIp":["1.1.1.1","8.8.8.8"]})",
         "true",
         {protoLines("static"),
          kDropAddress +
              "\nset -e\nuci set network.wan.ipaddr='203.0.113.5'\nuci set network.wan.netmask='255.255.255.0'",
          "uci set network.wan.gateway='203.0.113.1'", kDropDns,
          kManualDns + "\nuci add_list network.wan.dns='1.1.1.1'\nuci add_list network.wan.dns='8.8.8.8'", kNoLan6,
          kMasqOff, "commit firewall network"}},
        {"dhcp: empty servers skipped, the address not looked at",
         R"({"wanProto":"dhcp","staticIp":"junk","gateway":"junk","dnsProto":"manual","manualDnsIp":["","8.8.8.8"]})",
         "true",
         {protoLines("dhcp"), kDropAddress, kDropDns, kManualDns + "\nuci add_list network.wan.dns='8.8.8.8'", kNoLan6,
          kMasqOff, "commit firewall network"}},
        {"dhcp with automatic DNS and the LAN's DHCP server",
         R"({"wanProto":"dhcp","dnsProto":"auto","manualDnsIp":["junk"],"enableLanDhcp":true})",
         "true",
         {protoLines("dhcp"), kDropAddress, kDropDns, kNoLan6, kMasqOff, kDhcpServer, "commit firewall dhcp network"}},
        {"an IPv4-mapped IPv6 gateway",
         R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.000","gateway":"::ffff:1.2.3.4",)"
         R"("dnsProto":"manual","manualDnsIp":["1.1.1.1"]})",
         "error: not a valid gateway",
         {}},
        {"static with automatic DNS is refused as a reply", staticWan + R"("dnsProto":"auto"})", "false", {}},
        {"static without a gateway, whatever the DNS mode",
         R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0","dnsProto":"x"})",
         "error: gateway or netmask missing",
         {}},
        {"PPPoE is not a client mode", R"({"wanProto":"pppoe"})", "error: WanProto should be static or dhcp", {}},
        {"manual without servers",
         R"({"wanProto":"dhcp","dnsProto":"manual","manualDnsIp":[]})",
         "error:  DNS IP missing ",
         {}},
        {"unknown DNS mode", R"({"wanProto":"dhcp","dnsProto":"Auto"})", "error: incorrect DNSProto", {}},
        {"address not IPv4",
         staticWan + R"("staticIp":"2001:db8::5","dnsProto":"manual","manualDnsIp":["1.1.1.1"]})",
         "error: not a valid IP",
         {}},
        {"mask with holes",
         staticWan + R"("subnetMask":"255.0.255.0","dnsProto":"manual","manualDnsIp":["1.1.1.1"]})",
         "error: not a valid NetMask",
         {}},
        {"gateway with shell text",
         staticWan + R"("gateway":"1.2.3.4;reboot","dnsProto":"manual","manualDnsIp":["1.1.1.1"]})",
         "error: not a valid gateway",
         {}},
        {"one bad server among good ones",
         R"j({"wanProto":"dhcp","dnsProto":"manual","manualDnsIp":["1.1.1.1","$(id)"]})j",
         "error: not a valid DNS server",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [got, ran] = post(service::GuidePostDhcpClient, c.body);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST(GuideClientMode, CanonicalFormsAndFirewallWithoutLanZone) {
    Router router;
    // A single zone, the WAN's, so a search for the LAN's zone finds nothing.
    router.tree.write("/etc/config/firewall", "config zone 'wan'\n\toption name 'wan'\n");
    router.answerTheRest();
    Body body(R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.000",)"
              R"("gateway":"203.0.113.1","dnsProto":"manual","manualDnsIp":["8.8.4.4"]})");
    EXPECT_EQ(reply(service::GuidePostDhcpClient(kBg, body)), "true");
    EXPECT_EQ(
        router.ran(),
        (Lines{protoLines("static"),
               kDropAddress +
                   "\nset -e\nuci set network.wan.ipaddr='203.0.113.5'\nuci set network.wan.netmask='255.255.255.0'",
               "uci set network.wan.gateway='203.0.113.1'", kDropDns,
               kManualDns + "\nuci add_list network.wan.dns='8.8.4.4'", kNoLan6, "commit network"}));
}

// Each block has its own router and registers the failing answer before answerTheRest, which fills
// in for the remaining commands. Which step fails decides whether the reply is still "true".
TEST(GuideClientMode, PostFailures) {
    const std::string body = R"({"wanProto":"dhcp","dnsProto":"manual","manualDnsIp":["8.8.8.8"]})";
    {
        SCOPED_TRACE("the protocol step fails: a warning, and the commit decides");
        Router router;
        // The script as run ends with a line feed, which the list of commands that ran leaves out.
        // That is why it is added here but not in the comparisons.
        router.fake.onScript(protoLines("dhcp") + "\n", Reply{"", "", 1});
        router.answerTheRest();
        Body b(body);
        EXPECT_EQ(reply(service::GuidePostDhcpClient(kBg, b)), "true");
    }
    {
        SCOPED_TRACE("a static address that is not staged: nothing committed");
        Router router;
        // Matches on one line of the script, since the address is staged together with the
        // deletions and the mask.
        router.fake.on(
            [](const auto& c) { return testsupport::scriptOf(c).find("ipaddr='203.0.113.5'") != std::string::npos; },
            Reply{"", "", 1});
        router.answerTheRest();
        Body b(R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0",)"
               R"("gateway":"203.0.113.1","dnsProto":"manual","manualDnsIp":["8.8.8.8"]})");
        EXPECT_EQ(reply(service::GuidePostDhcpClient(kBg, b)), "error: exit status 1");
        // The failing script is the last one to have run, so the gateway, DNS and commit steps
        // behind it were not reached.
        EXPECT_NE(router.ran().back().find("ipaddr='203.0.113.5'"), std::string::npos) << router.ran().back();
    }
    {
        SCOPED_TRACE("manual DNS staging fails: nothing committed");
        Router router;
        router.fake.onScript(kManualDns + "\nuci add_list network.wan.dns='8.8.8.8'\n", Reply{"", "", 1});
        router.answerTheRest();
        Body b(body);
        EXPECT_EQ(reply(service::GuidePostDhcpClient(kBg, b)), "error: exit status 1");
        // The protocol and address are already staged at this point, but the run ends here and
        // they stay uncommitted.
        EXPECT_EQ(router.ran().back(), kManualDns + "\nuci add_list network.wan.dns='8.8.8.8'");
    }
    {
        SCOPED_TRACE("the commit fails");
        Router router;
        // The real commit script starts this way; the expected lists show it in the short form
        // "commit firewall network".
        router.fake.on([](const auto& c) { return testsupport::scriptOf(c).starts_with("set -e\nuci commit"); },
                       Reply{"", "", 1});
        router.answerTheRest();
        Body b(body);
        EXPECT_EQ(reply(service::GuidePostDhcpClient(kBg, b)), "error: exit status 1");
    }
}

// Covers which source each value comes from. The stored address decides whether ubus is asked, and
// a stored gateway is kept even when the address comes from the lease.
TEST(GuideClientMode, GetReadsModeAndFallsBackToTheLease) {
    struct Case {
        const char* name;
        std::string wan;  // the options of network.wan; no section when empty
        Reply status;     // ubus's answer for the WAN
        std::string want;
        // Empty when the configuration alone was enough and ubus was not asked.
        Lines ran;
    };
    const std::string ubusStatus = "ubus -S call network.interface.wan status";
    const Reply lease{R"({"proto":"dhcp","ipv4-address":[{"address":"198.51.100.7","mask":22}],)"
                      R"("route":[{"target":"10.0.0.0","mask":8,"nexthop":"198.51.100.2"},)"
                      R"({"target":"0.0.0.0","mask":0,"nexthop":"198.51.100.1"}]})"};
    const Case cases[] = {
        {"no WAN", "", {}, R"({"error":"WAN not exists","success":-1011})", {}},
        {"WAN with an empty protocol", "\toption proto ''\n", {}, R"({"error":"WAN not exists","success":-1011})", {}},
        {"static with manual DNS",
         "\toption proto 'static'\n\toption ipaddr '203.0.113.5'\n\toption netmask '255.255.255.0'\n"
         "\toption gateway '203.0.113.1'\n\toption peerdns '0'\n\tlist dns '1.1.1.1'\n\tlist dns '8.8.8.8'\n",
         {},
         R"({"result":{"dnsProto":"manual","gateway":"203.0.113.1","manualDnsIp":["1.1.1.1","8.8.8.8"],)"
         R"("staticIp":"203.0.113.5","subnetMask":"255.255.255.0","wanProto":"static"}})",
         {}},
        {"DHCP without a stored address: the lease",
         "\toption proto 'dhcp'\n",
         lease,
         R"({"result":{"dnsProto":"auto","gateway":"198.51.100.1","manualDnsIp":[],"staticIp":"198.51.100.7",)"
         R"("subnetMask":"255.255.252.0","wanProto":"dhcp"}})",
         {ubusStatus}},
        {"a stored gateway wins over the lease's",
         "\toption proto 'dhcp'\n\toption gateway '198.51.100.254'\n",
         lease,
         R"({"result":{"dnsProto":"auto","gateway":"198.51.100.254","manualDnsIp":[],"staticIp":"198.51.100.7",)"
         R"("subnetMask":"255.255.252.0","wanProto":"dhcp"}})",
         {ubusStatus}},
        {"no lease yet",
         "\toption proto 'dhcp'\n\toption peerdns '0'\n",
         Reply{R"({"proto":"dhcp"})"},
         R"({"result":{"dnsProto":"manual","manualDnsIp":[],"wanProto":"dhcp"}})",
         {ubusStatus}},
        {"ubus fails",
         "\toption proto 'dhcp'\n",
         Reply{"", "Command failed: Not found\n", 4},
         R"({"result":{"dnsProto":"auto","manualDnsIp":[],"wanProto":"dhcp"}})",
         {ubusStatus}},
        {"a stored DHCP address is not replaced",
         "\toption proto 'dhcp'\n\toption ipaddr '192.0.2.9/24'\n",
         lease,
         R"({"result":{"dnsProto":"auto","manualDnsIp":[],"staticIp":"192.0.2.9","subnetMask":"255.255.255.0",)"
         R"("wanProto":"dhcp"}})",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        // With no options the file has just a LAN section, so the WAN is truly absent. The case
        // with an empty protocol has the section, and both must give the same error.
        router.tree.write("/etc/config/network",
                          c.wan.empty() ? std::string("config interface 'lan'\n") : "config interface 'wan'\n" + c.wan);
        // Registered for every case, even those that must not use it; the comparison of commands
        // below shows whether it was asked.
        router.fake.onArgs(kWanStatus, c.status);
        EXPECT_EQ(reply(service::GuideGetDhcpClient(kBg)), c.want);
        EXPECT_EQ(router.ran(), c.ran);
    }
}

}  // namespace
