// The reads of LAN control from the uci files and the LAN's state: the tag list
// in each situation, the global settings and the static leases.
#include <gtest/gtest.h>

#include "lan_fixture.h"
#include "platform/json/writer.h"
#include "service/lan/dhcp_tags.h"
#include "service/lan/global_configs.h"
#include "service/lan/static_leases.h"
#include "support/op_reply.h"
#include "uci/tree.h"

namespace {

using namespace service;
using platform::Context;

using testsupport::json;

constexpr const char* kDrifthost =
    "config drifthost 'main'\n\toption enabled '1'\n\toption role 'main'\n\toption set_ip '192.168.1.2/24'\n"
    "\toption check_url 'http://probe/'\n\toption check_url_timeout '7'\n\tlist check_ip '10.0.0.5'\n";

class LanReads : public lantest::LanRouter {
protected:
    // "title=name/gateway[*]" per tag, * for the system's own.
    std::string tagList() {
        auto lan = ubusGetLanStatus(Context::background());
        EXPECT_TRUE(lan);
        for (const char* pkg : {"dhcp", "drifthost"}) (void)uci::LoadConfig(pkg, true);
        std::string out;
        for (const auto& t : getDhcpOfLAN(*lan).tags)
            out +=
                (out.empty() ? "" : " ") + t.TagTitle + "=" + t.TagName + "/" + t.Gateway + (t.AutoCreated ? "*" : "");
        return out;
    }
};

TEST_F(LanReads, TagListOfEachConfiguration) {
    struct Case {
        const char* dhcp;
        const char* drifthost;
        const char* want;
    } cases[] = {
        // The router's upstream is on the LAN and the pool names no gateway: the router, then its parent.
        {"config dhcp 'lan'\n", "", "default=t_auto_c0a80101/192.168.1.1* parent=t_auto_c0a801fe/192.168.1.254*"},
        // A pool gateway other than the router: that one, then the router; the router's own is not one.
        {"config dhcp 'lan'\n\tlist dhcp_option '3,192.168.1.1'\n\tlist dhcp_option '3,192.168.1.9'\n", "",
         "default=t_auto_c0a80109/192.168.1.9* myself=t_auto_c0a80101/192.168.1.1*"},
        // DHCP server off: the router alone.
        {"config dhcp 'lan'\n\toption ignore '1'\n\tlist dhcp_option '3,192.168.1.9'\n", "",
         "default=t_auto_c0a80101/192.168.1.1*"},
        // The floating gateway's address and its check address; a user tag, and one named like a
        // system tag already listed, which is listed once, as the system's.
        {"config dhcp 'lan'\n\nconfig tag 'kids'\n\toption tag_title 'Kids'\n\tlist dhcp_option '6,1.1.1.1'\n"
         "\tlist dhcp_option '3,192.168.1.9'\n\nconfig tag 't_auto_c0a80102'\n\toption tag_title 'old'\n",
         kDrifthost,
         "default=t_auto_c0a80101/192.168.1.1* parent=t_auto_c0a801fe/192.168.1.254* "
         "drifthost=t_auto_c0a80102/192.168.1.2* bypass=t_auto_a000005/10.0.0.5* Kids=kids/192.168.1.9"},
        // The floating gateway on the router's own address adds no second tag of that name.
        {"config dhcp 'lan'\n", "config drifthost 'main'\n\toption enabled '1'\n\toption set_ip '192.168.1.1'\n",
         "default=t_auto_c0a80101/192.168.1.1* parent=t_auto_c0a801fe/192.168.1.254*"},
        // Switched off: nothing of it.
        {"config dhcp 'lan'\n", "config drifthost 'main'\n\toption enabled '0'\n\toption set_ip '192.168.1.2'\n",
         "default=t_auto_c0a80101/192.168.1.1* parent=t_auto_c0a801fe/192.168.1.254*"},
    };
    for (const auto& c : cases) {
        fx.write("/etc/config/dhcp", c.dhcp);
        fx.write("/etc/config/drifthost", c.drifthost);
        EXPECT_EQ(tagList(), c.want) << c.dhcp << c.drifthost;
    }
    // No default route on the LAN: the router alone.
    fx.write("/etc/fake-ubus/network.interface.lan/status.json",
             R"({"ipv4-address":[{"address":"10.1.0.1","mask":8}]})");
    fx.write("/etc/config/drifthost", "");
    EXPECT_EQ(tagList(), "default=t_auto_a010001/10.1.0.1*");
}

TEST_F(LanReads, GlobalSettings) {
    fx.write("/etc/config/dhcp", "config dhcp 'lan'\n\tlist dhcp_option '3,192.168.1.9'\n");
    fx.write("/etc/config/drifthost", kDrifthost);
    fx.write("/etc/config/eqos", "config eqos\n\toption enabled '1'\n\toption download '2000'\n\toption upload 'x'\n");
    fx.write("/usr/lib/opkg/info/luci-app-eqos.control", "Package: luci-app-eqos\n");
    auto got = GetGlobalConfigs(Context::background());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(json(*got),
              R"({"result":{"dhcpGlobal":{"dhcpEnabled":true,"dhcpGateway":"192.168.1.9","gatewaySels":)"
              R"([{"title":"myself"},{"gateway":"192.168.1.9"}]},"dhcpTags":[)"
              R"({"autoCreated":true,"dhcpOption":["3,192.168.1.9","6,192.168.1.9"],"gateway":"192.168.1.9",)"
              R"("tagName":"t_auto_c0a80109","tagTitle":"default"},)"
              R"({"autoCreated":true,"dhcpOption":["3,192.168.1.1","6,192.168.1.1"],"gateway":"192.168.1.1",)"
              R"("tagName":"t_auto_c0a80101","tagTitle":"myself"},)"
              R"({"autoCreated":true,"dhcpOption":["3,192.168.1.2","6,192.168.1.2"],"gateway":"192.168.1.2",)"
              R"("tagName":"t_auto_c0a80102","tagTitle":"drifthost"},)"
              R"({"autoCreated":true,"dhcpOption":["3,10.0.0.5","6,10.0.0.5"],"gateway":"10.0.0.5",)"
              R"("tagName":"t_auto_a000005","tagTitle":"bypass"}],)"
              R"("floatGateway":{"checkIP":"10.0.0.5","checkUrl":"http://probe/","checkUrlTimeout":7,"enabled":true,)"
              R"("role":"main","setIP":"192.168.1.2/24"},)"
              R"("speedLimit":{"downloadSpeed":2000,"enabled":true,"installed":true}}})");

    // The pool off, its gateway the upstream itself, the other role: its check address only.
    fx.write("/etc/config/dhcp", "config dhcp 'lan'\n\toption ignore '1'\n\tlist dhcp_option '3,192.168.1.254'\n");
    fx.write("/etc/config/drifthost",
             "config drifthost 'main'\n\toption role 'fallback'\n\toption check_url 'u'\n"
             "\toption check_ip '10.0.0.5'\n");
    fx.write("/usr/lib/opkg/info/drifthost.control", "Package: drifthost\n");
    got = GetGlobalConfigs(Context::background());
    ASSERT_TRUE(got);
    EXPECT_EQ(json(got->Result->DhcpGlobal), R"({"dhcpGateway":"192.168.1.254","gatewaySels":[{"title":"myself"},)"
                                             R"({"gateway":"192.168.1.254","title":"parent"}]})");
    EXPECT_EQ(json(got->Result->FloatGateway), R"({"checkIP":"10.0.0.5","installed":true,"role":"fallback"})");
}

TEST_F(LanReads, StaticLeaseList) {
    fx.write("/etc/config/dhcp",
             "config dhcp 'lan'\n\nconfig tag 'kids'\n\toption tag_title 'Kids'\n\tlist dhcp_option '3,192.168.1.9'\n\n"
             "config host\n\toption mac 'aa:00:00:00:00:01'\n\toption ip '192.168.1.10'\n\toption name 'pc'\n"
             "\toption tag 'kids'\n\n"
             "config host\n\toption name 'no mac'\n\n"
             "config host\n\toption mac 'AA:00:00:00:00:02'\n\toption tag 't_auto_c0a801fe'\n");
    auto got = GetListStaticDevices(Context::background());
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(json(*got),
              R"({"result":[{"assignedIP":"192.168.1.10","assignedMac":"AA:00:00:00:00:01","bindIP":true,)"
              R"("dhcpGateway":"192.168.1.9","hostname":"pc","tagName":"kids","tagTitle":"Kids"},)"
              R"({"assignedMac":"AA:00:00:00:00:02","dhcpGateway":"192.168.1.254","tagName":"t_auto_c0a801fe",)"
              R"("tagTitle":"parent"}]})");
    fx.write("/etc/config/dhcp", "config dhcp 'lan'\n");
    EXPECT_EQ(json(*GetListStaticDevices(Context::background())), R"({"result":[]})");
    // Without the LAN's state there is nothing to answer.
    std::filesystem::remove(fx.path("/etc/fake-ubus/network.interface.lan/status.json"));
    got = GetListStaticDevices(Context::background());
    EXPECT_EQ(got ? "" : got.error().message(), "exit status 4");
}

}  // namespace
