/*
 * Checks the setup in which the LAN itself gets a static address and an upstream gateway. An
 * accepted request sets the LAN's DHCP server, takes planb and the LAN's IPv6 services down,
 * rewrites the LAN's protocol, address, gateway and DNS, then settles lan6 and masquerading and
 * commits. Values are checked before the first command, so a refused request leaves planb up. The
 * read side works from the configuration files without running a command.
 */
#include "service/guide/guide_gateway_router.h"

#include <gtest/gtest.h>

#include "guide_router.h"
#include "support/background.h"

namespace {

using namespace guidetest;

// Runs in both accepted cases, even with dhcp6c on, which adds its client interface later.
// ra_flags is deleted before "none" is added so that the list holds that one entry. The script has
// no `set -e`, so options that are not set do not stop it.
const std::string kIpv6Off =
    "ifdown planb\nuci del dhcp.lan.ndp\nuci del dhcp.lan.dhcpv6\nuci del dhcp.lan.ra\nuci del dhcp.lan.ra_slaac\n"
    "uci del dhcp.lan.ra_flags\nuci add_list dhcp.lan.ra_flags=none";
// The mirror image of client mode: both interfaces get defaultroute=0 and then the LAN's is
// deleted, so the LAN carries the default route and the WAN does not.
const std::string kLanStatic =
    "uci set network.wan.defaultroute=0\nuci set network.lan.defaultroute=0\nuci del network.lan.defaultroute\n"
    "uci set network.lan.proto=static";
// The deletions may fail on a LAN without these options and so come before `set -e`; a failure to
// write the new address or mask ends the script.
const std::string kLanAddress =
    "uci del network.lan.ipaddr\nuci del network.lan.netmask\nset -e\nuci set network.lan.ipaddr='192.168.1.2'\n"
    "uci set network.lan.netmask='255.255.255.0'";
const std::string kLanGateway = "uci set network.lan.gateway='192.168.1.1'";
// The old servers are deleted first because add_list appends.
const std::string kLanDns =
    "uci del network.lan.dns\nset -e\nuci set network.lan.peerdns=0\nuci add_list network.lan.dns='192.168.1.1'";

TEST(GuideGatewayRouter, PostRewritesTheLan) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
        Lines ran;
    };
    // Left open for further fields. The refusal cases repeat one key with a bad value and rely on
    // the later one winning.
    const std::string full =
        R"({"gateway":"192.168.1.1","staticDnsIp":"192.168.1.1","staticLanIp":"192.168.1.2","subnetMask":"255.255.255.0",)";
    const Case cases[] = {
        {"DHCP server, IPv6 client and NAT",
         full + R"("enableDhcp":true,"dhcp6c":true,"enableNat":true})",
         "ok",
         {"uci del dhcp.lan.ignore\nuci set dhcp.lan.dhcpv4=server\nuci set dhcp.lan.start=100\n"
          "uci set dhcp.lan.limit=150\nuci set dhcp.lan.leasetime=12h",
          kIpv6Off, kLanStatic, kLanAddress, kLanGateway, kDropDns, kLanDns,
          "uci -q batch <<-EOF >/dev/null\nset network.lan6=interface\nset network.lan6.proto=dhcpv6\n"
          "set network.lan6.device=@lan\nEOF\n",
          "uci -q set 'firewall.@zone[1].masq=1'", "commit firewall dhcp network"}},
        {"none of them",
         full + "\"enableDhcp\":false}",
         "ok",
         {"uci set dhcp.lan.ignore=1", kIpv6Off, kLanStatic, kLanAddress, kLanGateway, kDropDns, kLanDns,
          "uci -q delete network.lan6", "uci -q set 'firewall.@zone[1].masq='", "commit firewall dhcp network"}},
        {"no DNS server",
         R"({"gateway":"192.168.1.1","staticLanIp":"192.168.1.2","subnetMask":"255.255.255.0"})",
         "error: missing params",
         {}},
        {"LAN address not IPv4: planb stays up",
         full + R"("staticLanIp":"192.168.1.2.5"})",
         "error: not a valid IP",
         {}},
        {"mask without bits", full + R"("subnetMask":"0.0.0.0"})", "error: not a valid NetMask", {}},
        {"gateway with a quote", full + R"("gateway":"192.168.1.1'"})", "error: not a valid gateway", {}},
        {"DNS server as shell text", full + R"("staticDnsIp":"`reboot`"})", "error: not a valid DNS server", {}},
        {"not JSON", "{", "error: unexpected end of JSON input", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [got, ran] = post(service::GuidePostGatewayRouter, c.body);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ran, c.ran);
    }
}

// NAT is asked for, but without a LAN zone there is nothing to set it on: the request still
// succeeds, and firewall stays out of the commit.
TEST(GuideGatewayRouter, WithoutALanZoneFirewallIsNotCommitted) {
    Router router;
    router.tree.write("/etc/config/firewall", "");
    router.answerTheRest();
    // enableDhcp and dhcp6c are not given and keep their defaults; the deletion of lan6 expected
    // below depends on that.
    models::GuideGatewayRouterRequest req{.EnableNat = true,
                                          .Gateway = "192.168.1.1",
                                          .StaticDnsIp = "192.168.1.1",
                                          .StaticLanIp = "192.168.1.2",
                                          .SubnetMask = "255.255.255.0"};
    EXPECT_EQ(reply(service::SetTransparentGateway(kBg, req)), "ok");
    auto ran = router.ran();
    // Stops the test here on an empty list, where back() would be undefined.
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.back(), "commit dhcp network");
    // The deletion of lan6 directly before the commit shows that the masquerading step between
    // them was left out.
    EXPECT_EQ(ran[ran.size() - 2], "uci -q delete network.lan6");
}

TEST(GuideGatewayRouter, GetReadsTheLan) {
    Router router;
    router.tree.write("/etc/config/network",
                      "config interface 'lan'\n\toption proto 'static'\n\toption ipaddr '192.168.1.2/24'\n"
                      "\toption gateway '192.168.1.1'\n\tlist dns '192.168.1.1'\n\tlist dns '192.168.1.3'\n");
    EXPECT_EQ(*platform::json::marshal(service::GuideGetTransparentGateway()),
              R"({"enableDhcp":true,"gateway":"192.168.1.1","staticDnsIp":"192.168.1.3",)"
              R"("staticLanIp":"192.168.1.2","subnetMask":"255.255.255.0"})");
    // The same router is used again, so the second read must follow the rewritten files and not
    // repeat the first result.
    router.tree.write("/etc/config/dhcp", "config dhcp 'lan'\n\toption ignore '1'\n");
    router.tree.write("/etc/config/network", "config interface 'lan'\n\toption proto 'dhcp'\n");
    EXPECT_EQ(*platform::json::marshal(service::GuideGetTransparentGateway()), "{}");
    EXPECT_EQ(router.ran(), Lines{});
}

}  // namespace
