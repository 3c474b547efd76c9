/*
 * Drives the LAN set-up calls against a Router, whose configuration lives in a fixture tree and
 * whose commands are recorded instead of run, then compares the reply and the scripts issued.
 * Requests with a body mostly go through post(), which builds a fresh router; LanSetting is called
 * directly where the fromWeb flag or a failing command matters. The read test writes the network
 * and dhcp packages and expects no command. An earlier fake rule wins over a later one, so a
 * specific rule has to precede answerTheRest().
 */
#include "service/guide/guide_lan.h"

#include <gtest/gtest.h>

#include "guide_router.h"
#include "support/background.h"

namespace {

using namespace guidetest;

// The two deletes stand before set -e, so an option that is not stored does not end the script,
// while a failing set does. The text has no final line feed because ran() strips it; tests that
// match the raw script with onScript add it back.
std::string lanLines(const std::string& ip, const std::string& mask) {
    return "uci delete network.lan.ipaddr\nuci delete network.lan.netmask\nset -e\nuci set network.lan.ipaddr='" + ip +
           "'\nuci set network.lan.netmask='" + mask + "'";
}

// A rejected request expects an empty command list, so the checks of pool, address and mask have
// to finish before the first script is sent.
TEST(GuideLan, PostStagesThePoolAndTheAddress) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
        Lines ran;
    };
    // The limit is a count with both ends included: .100 to .199 gives 199 - 100 + 1 = 100.
    const std::string pool = "uci set dhcp.lan.start=100\nuci set dhcp.lan.limit=100\nuci set dhcp.lan.leasetime=12h";
    const std::string wrongIp = R"({"lanIp":"192.168.50.256","netMask":"255.255.255.0","enableDhcp":true,)"
                                R"("dhcpStart":"192.168.50.100","dhcpEnd":"192.168.50.199"})";
    const Case cases[] = {
        {"pool and address",
         R"({"lanIp":"192.168.50.1","netMask":"255.255.255.0","enableDhcp":true,"dhcpStart":"192.168.50.100",)"
         R"("dhcpEnd":"192.168.50.199"})",
         "ok",
         {pool, "commit dhcp, last line decides", lanLines("192.168.50.1", "255.255.255.0"), "commit network"}},
        {"without the pool the dhcp package is left alone",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0"})",
         "ok",
         {lanLines("10.0.0.1", "255.0.0.0"), "commit network"}},
        {"pool fields are not looked at without dhcp",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0","dhcpStart":"x"})",
         "ok",
         {lanLines("10.0.0.1", "255.0.0.0"), "commit network"}},
        {"mask written back in dotted form",
         R"({"lanIp":"10.0.0.1","netMask":"255.255.255.000"})",
         "ok",
         {lanLines("10.0.0.1", "255.255.255.0"), "commit network"}},
        {"no address", R"({"netMask":"255.255.255.0"})", "error: missing params", {}},
        {"pool without its end",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"10.0.0.9"})",
         "error: missing params",
         {}},
        {"address out of range: the pool is not committed either", wrongIp, "error: ip不合法", {}},
        {"IPv6 address", R"({"lanIp":"fd00::1","netMask":"255.255.255.0"})", "error: ip不合法", {}},
        {"shell text as address", R"({"lanIp":"10.0.0.1';reboot;'","netMask":"255.0.0.0"})", "error: ip不合法", {}},
        {"holes in the mask", R"({"lanIp":"10.0.0.1","netMask":"255.0.255.0"})", "error: mask不合法", {}},
        {"empty mask bits", R"({"lanIp":"10.0.0.1","netMask":"0.0.0.0"})", "error: mask不合法", {}},
        {"three-part mask",
         R"({"lanIp":"10.0.0.1","netMask":"255.255.0"})",
         "error: netmask:255.255.0 is not valid, pattern should like: 255.255.255.0",
         {}},
        {"pool start not an address",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"10.0.0.x","dhcpEnd":"10.0.0.9"})",
         "error: IP池起始或结束地址错误",
         {}},
        {"pool end before its start",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"10.0.0.9","dhcpEnd":"10.0.0.2"})",
         "error: invalid start/end",
         {}},
        // The pool is checked before the LAN address, so its errors win.
        {"bad pool and bad address",
         R"({"lanIp":"10.0.0.x","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"x","dhcpEnd":"10.0.0.9"})",
         "error: IP池起始或结束地址错误",
         {}},
        {"reversed pool and bad address",
         R"({"lanIp":"10.0.0.x","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"10.0.0.9","dhcpEnd":"10.0.0.2"})",
         "error: invalid start/end",
         {}},
        {"holes in the mask with a pool",
         R"({"lanIp":"10.0.0.1","netMask":"255.0.255.0","enableDhcp":true,"dhcpStart":"10.0.0.2","dhcpEnd":"10.0.0.9"})",
         "error: invalid mask",
         {}},
        {"wrong type",
         R"({"lanIp":1})",
         "error: json: cannot unmarshal number into Go struct field "
         "GuideLanSettingRequest.lanIp of type string",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [got, ran] = post(service::GuidePostLanSetting, c.body);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ran, c.ran);
    }
}

// Switching to static needs both conditions: the stored protocol is dhcp and fromWeb is false.
// Changing either one leaves the plain address script and a commit of network alone.
TEST(GuideLan, ConsoleTurnsADhcpClientLanStatic) {
    struct Case {
        const char* name;
        const char* lanProto;
        const char* ip;
        bool fromWeb;
        std::string want;
        Lines ran;
    };
    const std::string addr = lanLines("192.168.7.1", "255.255.255.0");
    // The protocol and ignore lines are appended to the address script, after its set -e, so a
    // failure in one of them stops the script before the commit. Since dhcp.lan is touched too,
    // the commit then names both packages.
    const Case cases[] = {
        {"console on a DHCP client LAN",
         "dhcp",
         "192.168.7.1",
         false,
         "ok",
         {addr + "\nuci set network.lan.proto=static\nuci set dhcp.lan.ignore=1", "commit network dhcp"}},
        {"console on a static LAN", "static", "192.168.7.1", false, "ok", {addr, "commit network"}},
        {"the web never changes the protocol", "dhcp", "192.168.7.1", true, "ok", {addr, "commit network"}},
        {"no address given", "dhcp", "", false, "error: ip不合法", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/network",
                          std::string("config interface 'lan'\n\toption proto '") + c.lanProto + "'\n");
        router.answerTheRest();
        EXPECT_EQ(reply(service::LanSetting(kBg, c.ip, "255.255.255.0", c.fromWeb)), c.want);
        EXPECT_EQ(router.ran(), c.ran);
    }
}

TEST(GuideLan, RunnerFailures) {
    const std::string addr = lanLines("10.0.0.1", "255.0.0.0");
    {
        SCOPED_TRACE("staging fails: nothing is committed");
        Router router;
        // The line feed belongs to the script as sent. This rule is added before the catch-all,
        // which would otherwise answer the staging script with success.
        router.fake.onScript(addr + "\n", Reply{"", "uci: Entry not found\n", 1});
        router.answerTheRest();
        // The error carries the exit status, not the text uci wrote to standard error.
        EXPECT_EQ(reply(service::LanSetting(kBg, "10.0.0.1", "255.0.0.0", true)), "error: exit status 1");
        EXPECT_EQ(router.ran(), Lines{addr});
    }
    {
        SCOPED_TRACE("the commit fails");
        Router router;
        router.fake.onScript(addr + "\n", Reply{});
        // Staging has already been answered by the rule above, so status 4 comes from the commit.
        router.fake.on([](const auto&) { return true; }, Reply{"", "", 4});
        EXPECT_EQ(reply(service::LanSetting(kBg, "10.0.0.1", "255.0.0.0", true)), "error: exit status 4");
    }
    {
        SCOPED_TRACE("the pool's own results are not looked at");
        Router router;
        router.fake.onScript(addr + "\n", Reply{});
        // Matches both the pool's staging script and its commit, as each names dhcp; the address
        // script does not and has its own rule.
        router.fake.on([](const auto& c) { return testsupport::scriptOf(c).find("dhcp") != std::string::npos; },
                       Reply{"", "", 1});
        router.answerTheRest();
        Body body(R"({"lanIp":"10.0.0.1","netMask":"255.0.0.0","enableDhcp":true,"dhcpStart":"10.0.0.9",)"
                  R"("dhcpEnd":"10.0.0.20"})");
        EXPECT_EQ(reply(service::GuidePostLanSetting(kBg, body)), "ok");
        // Pool staging, dhcp commit, address staging and network commit: the failures of the first
        // two do not cut the sequence short.
        EXPECT_EQ(router.ran().size(), 4u);
    }
}

// Values that are false or empty are left out of the reply, so a disabled server shows as a
// missing enableDhcp and an unknown mask as a missing netMask.
TEST(GuideLan, GetReadsAddressMaskAndPool) {
    struct Case {
        const char* name;
        std::string lan;   // the options of network.lan
        std::string dhcp;  // the options of dhcp.lan
        std::string want;
    };
    // The last pool address is start + limit - 1 put behind the first three octets: 100 + 150 - 1
    // = 249, and with the default limit, 10 + 150 - 1 = 159. In the clamping row "abc" counts as 0
    // and 70000 as 65535, which gives 65534, while dhcpStart keeps the stored text. A prefix
    // length is clamped as well: 40 acts as 32, and text that is no number acts as 0.
    const Case cases[] = {
        {"address and netmask", "\toption ipaddr '192.168.100.1'\n\toption netmask '255.255.255.0'\n",
         "\toption start '100'\n\toption limit '150'\n",
         R"({"result":{"dhcpEnd":"192.168.100.249","dhcpStart":"192.168.100.100","enableDhcp":true,)"
         R"("lanIp":"192.168.100.1","netMask":"255.255.255.0"}})"},
        {"prefix length wins over netmask", "\toption ipaddr '10.1.2.3/16'\n\toption netmask '255.255.255.0'\n",
         "\toption ignore '1'\n", R"({"result":{"lanIp":"10.1.2.3","netMask":"255.255.0.0"}})"},
        {"unreadable prefix length", "\toption ipaddr '10.1.2.3/x'\n", "\toption ignore '1'\n",
         R"({"result":{"lanIp":"10.1.2.3","netMask":"0.0.0.0"}})"},
        {"prefix length above 32", "\toption ipaddr '10.1.2.3/40'\n", "\toption ignore '1'\n",
         R"({"result":{"lanIp":"10.1.2.3","netMask":"255.255.255.255"}})"},
        {"address without prefix or netmask: mask empty", "\toption ipaddr '10.1.2.3'\n", "\toption ignore '1'\n",
         R"({"result":{"lanIp":"10.1.2.3"}})"},
        {"first of a list of addresses", "\tlist ipaddr '10.1.2.3/24'\n\tlist ipaddr '10.9.9.9/8'\n",
         "\toption ignore '1'\n", R"({"result":{"lanIp":"10.1.2.3","netMask":"255.255.255.0"}})"},
        {"pool missing: the defaults this program writes", "\toption ipaddr '192.168.100.1/24'\n", "",
         R"({"result":{"dhcpEnd":"192.168.100.249","dhcpStart":"192.168.100.100","enableDhcp":true,)"
         R"("lanIp":"192.168.100.1","netMask":"255.255.255.0"}})"},
        {"only the limit missing", "\toption ipaddr '192.168.100.1/24'\n", "\toption start '10'\n",
         R"({"result":{"dhcpEnd":"192.168.100.159","dhcpStart":"192.168.100.10","enableDhcp":true,)"
         R"("lanIp":"192.168.100.1","netMask":"255.255.255.0"}})"},
        {"start as stored, numbers clamped", "\toption ipaddr '192.168.100.1/24'\n",
         "\toption start 'abc'\n\toption limit '70000'\n",
         R"({"result":{"dhcpEnd":"192.168.100.65534","dhcpStart":"192.168.100.abc","enableDhcp":true,)"
         R"("lanIp":"192.168.100.1","netMask":"255.255.255.0"}})"},
        {"no address: no pool text", "", "\toption start '100'\n\toption limit '150'\n",
         R"({"result":{"enableDhcp":true}})"},
        {"ignore other than 1 keeps the server on", "\toption ipaddr '10.0.0.1/8'\n",
         "\toption ignore '0'\n\toption start '2'\n\toption limit '3'\n",
         R"({"result":{"dhcpEnd":"10.0.0.4","dhcpStart":"10.0.0.2","enableDhcp":true,"lanIp":"10.0.0.1",)"
         R"("netMask":"255.0.0.0"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/network", "config interface 'lan'\n" + c.lan);
        router.tree.write("/etc/config/dhcp", "config dhcp 'lan'\n" + c.dhcp);
        EXPECT_EQ(reply(service::GuideGetLanSetting(kBg)), c.want);
        EXPECT_EQ(router.ran(), Lines{});
    }
    Router bare;
    bare.tree.write("/etc/config/network", "");
    // The constructor wrote a dhcp package, so it is removed here to get a missing file, next to a
    // network file that exists but is empty.
    std::remove(bare.tree.path("/etc/config/dhcp").c_str());
    EXPECT_EQ(reply(service::GuideGetLanSetting(kBg)), R"({"result":{"enableDhcp":true}})")
        << "neither package: server on, nothing else known";
}

}  // namespace
