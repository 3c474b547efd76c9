/*
 * Exercises reading and storing DNS servers for whichever interface holds the default route, which
 * is found through ubus's interface dump. Reading takes the servers from the network configuration
 * of that interface. Storing checks the request first, then asks for the dump, and for automatic
 * mode also for the interface's protocol, before it drops the old DNS settings, stages new ones
 * and commits. The name from ubus ends up in uci paths, so it is checked as strictly as the
 * request.
 */
#include "service/guide/guide_dns.h"

#include <gtest/gtest.h>

#include "guide_router.h"
#include "support/background.h"
#include "support/ubus_calls.h"

namespace {

using namespace guidetest;

using testsupport::kInterfaceDump;
// The dump call as the list of commands shows it; kInterfaceDump is the same call as registered
// with the executor.
const std::string kDumpRan = "ubus -S call network.interface dump";

// The dump of a router whose default route is on `iface`.
Reply dumpWithDefaultOn(const std::string& iface) {
    // The name goes into the JSON unescaped, so it may hold a dot or a semicolon but not a quote
    // or a backslash.
    return Reply{R"({"interface":[{"interface":")" + iface +
                 R"(","proto":"dhcp","ipv4-address":[{"address":"198.51.100.7","mask":24}],)"
                 R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"198.51.100.1"}]}]})"};
}

// The mode follows from the stored servers: peerdns '0' without a server reads as "auto" with a
// null list, unlike the client-mode read, which calls that manual. A dump without a default route
// falls back to wan, while a dump that fails is an error.
TEST(GuideDns, GetReadsTheDefaultRouteInterface) {
    struct Case {
        const char* name;
        Reply dump;
        // The text of /etc/config/network; empty where the error must come before the file
        // matters.
        std::string network;
        std::string want;
    };
    // In "wan.x" the dot would add a level to a path such as network.wan.x.dns and address
    // something else, so the name is refused.
    const Case cases[] = {
        {"servers stored on the LAN, which holds the default route", dumpWithDefaultOn("lan"),
         "config interface 'lan'\n\tlist dns '192.0.2.53'\n\tlist dns '192.0.2.54'\n",
         R"({"result":{"dnsProto":"manual","interfaceName":"lan","manualDnsIp":["192.0.2.53","192.0.2.54"]}})"},
        {"nothing stored", dumpWithDefaultOn("wan"), "config interface 'wan'\n\toption peerdns '0'\n",
         R"({"result":{"dnsProto":"auto","interfaceName":"wan","manualDnsIp":null}})"},
        {"no default route: wan", Reply{R"({"interface":[]})"}, "config interface 'wan'\n\tlist dns '192.0.2.1'\n",
         R"({"result":{"dnsProto":"manual","interfaceName":"wan","manualDnsIp":["192.0.2.1"]}})"},
        {"the dump fails", Reply{"", "", 4}, "", "error: 获取当前联网接口失败"},
        {"a name that cannot stand in a UCI path", dumpWithDefaultOn("wan.x"), "",
         R"(error: invalid interface name "wan.x")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/network", c.network);
        router.fake.onArgs(kInterfaceDump, c.dump);
        EXPECT_EQ(reply(service::GuideGetDnsConfig(kBg)), c.want);
        // One dump is all that runs in each case; the servers come from the file.
        EXPECT_EQ(router.ran(), Lines{kDumpRan});
    }
}

// What ran shows how far each request got: nothing for a bad request, the dump for a bad interface
// name, dump and status for a refused automatic mode, and a commit at the end only on success.
TEST(GuideDns, PostStagesTheServersOfTheDefaultRouteInterface) {
    struct Case {
        const char* name;
        std::string body;
        Reply dump;
        Reply status;  // of the default-route interface
        std::string want;
        Lines ran;
    };
    const Reply dhcp{R"({"proto":"dhcp"})"};
    const std::string lanStatus = "ubus -S call network.interface.lan status";
    // The request's interfaceName is not used: the first case posts "wan" and gets "lan". An empty
    // server is skipped in the script yet stays in the reply. Automatic mode needs the status
    // because a static interface has no lease to take servers from; manual mode skips that call.
    // IPv6 servers are staged and returned in canonical form, so 2001:DB8:0::53 becomes
    // 2001:db8::53, and a zone such as %br-lan is refused.
    const Case cases[] = {
        {"manual on the LAN",
         R"({"dnsProto":"manual","interfaceName":"wan","manualDnsIp":["192.0.2.53",""]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         R"({"result":{"dnsProto":"manual","interfaceName":"lan","manualDnsIp":["192.0.2.53",""]}})",
         {kDumpRan, kDropDns,
          "uci del network.lan.dns\nset -e\nuci set network.lan.peerdns=0\nuci add_list network.lan.dns='192.0.2.53'",
          "commit network"}},
        {"automatic drops the DNS settings of wan and lan",
         R"({"dnsProto":"auto","manualDnsIp":["junk"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         R"({"result":{"dnsProto":"auto","interfaceName":"lan","manualDnsIp":null}})",
         {kDumpRan, lanStatus, kDropDns, "commit network"}},
        {"automatic on a static interface",
         R"({"dnsProto":"auto"})",
         dumpWithDefaultOn("lan"),
         Reply{R"({"proto":"static"})"},
         "error: dns must be set when using static proto",
         {kDumpRan, lanStatus}},
        {"the interface's status fails",
         R"({"dnsProto":"auto"})",
         dumpWithDefaultOn("lan"),
         Reply{"", "", 4},
         "error: exit status 4",
         {kDumpRan, lanStatus}},
        {"manual without servers",
         R"({"dnsProto":"manual","manualDnsIp":[]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         "error: missing params",
         {}},
        {"no mode", R"({"manualDnsIp":["192.0.2.53"]})", dumpWithDefaultOn("lan"), dhcp, "error: missing params", {}},
        {"IPv6 servers in their canonical form",
         R"({"dnsProto":"manual","manualDnsIp":["2001:4860:4860::8888","2001:DB8:0::53"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         R"({"result":{"dnsProto":"manual","interfaceName":"lan","manualDnsIp":["2001:4860:4860::8888","2001:db8::53"]}})",
         {kDumpRan, kDropDns,
          "uci del network.lan.dns\nset -e\nuci set network.lan.peerdns=0\nuci add_list "
          "network.lan.dns='2001:4860:4860::8888'"
          "\nuci add_list network.lan.dns='2001:db8::53'",
          "commit network"}},
        {"a server that is no address",
         R"({"dnsProto":"manual","manualDnsIp":["192.0.2.53","dns.example"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         "error: not a valid DNS server",
         {}},
        {"an IPv6 server with a blank",
         R"({"dnsProto":"manual","manualDnsIp":["2001:db8::53 ;reboot"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         "error: not a valid DNS server",
         {}},
        {"an IPv6 server with a line feed",
         R"({"dnsProto":"manual","manualDnsIp":["2001:db8::53\n"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         "error: not a valid DNS server",
         {}},
        {"an IPv6 server with a zone",
         R"({"dnsProto":"manual","manualDnsIp":["fe80::1%br-lan"]})",
         dumpWithDefaultOn("lan"),
         dhcp,
         "error: not a valid DNS server",
         {}},
        {"a hostile interface name from ubus",
         R"({"dnsProto":"manual","manualDnsIp":["192.0.2.53"]})",
         dumpWithDefaultOn("lan;reboot"),
         dhcp,
         R"(error: invalid interface name "lan;reboot")",
         {kDumpRan}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.fake.onArgs(kInterfaceDump, c.dump);
        // An answer for lan is enough, since each usable dump in the table puts the default route
        // there.
        router.fake.onArgs({"ubus", "-S", "call", "network.interface.lan", "status"}, c.status);
        // Comes last so that the two answers above keep precedence over the general one.
        router.answerTheRest();
        Body body(c.body);
        EXPECT_EQ(reply(service::GuidePostDnsConfig(kBg, body)), c.want);
        // Compares the whole list, so an extra command after an error fails the case as well as a
        // missing one.
        EXPECT_EQ(router.ran(), c.ran);
    }
}

}  // namespace
