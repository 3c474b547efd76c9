// The setup guide's network routes: behind the gate, bound to their operations, and
// writing the replies that are not plain records byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include "lib/logger/default_logger.h"
#include "route_table_fixture.h"
#include "server/router_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using testsupport::Reply;

using servertest::kLive;
using servertest::ReplyIs;
using servertest::Route;

class GuideRoutes : public servertest::RouteTable {
protected:
    void SetUp() override {
        build();
        fx_.write("/etc/config/network", "config interface 'lan'\n\toption ipaddr '192.168.100.1/24'\n");
        fx_.write("/etc/config/dhcp", "config dhcp 'lan'\n\toption ignore '1'\n");
        fx_.write("/etc/config/tarnvale", "config tarnvale 'main'\n\toption show_guide '1'\n\toption setup '1'\n");
    }
};

const Route kRoutes[] = {
    {"GET", "guide/dns-config/", "", R"({"result":{"dnsProto":"auto","interfaceName":"wan","manualDnsIp":null}})",
     "network.interface dump"},
    {"POST", "guide/dns-config/", R"({"dnsProto":"manual","manualDnsIp":["192.0.2.53"]})",
     R"({"result":{"dnsProto":"manual","interfaceName":"wan","manualDnsIp":["192.0.2.53"]}})",
     "uci add_list network.wan.dns='192.0.2.53'"},
    {"GET", "guide/client-mode/", "", R"({"error":"WAN not exists","success":-1011})", ""},
    {"POST", "guide/client-mode/",
     R"({"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0","gateway":"203.0.113.1",)"
     R"("dnsProto":"auto"})",
     R"({"error":"静态IP地址，dns必须手动配置","success":-1001})", ""},
    {"POST", "guide/gateway-router/",
     R"({"gateway":"192.168.1.1","staticDnsIp":"192.168.1.1","staticLanIp":"192.168.1.2","subnetMask":"255.255.255.0"})",
     R"({"success":0})", "ifdown planb"},
    {"GET", "guide/need/setup/", "", R"({"result":{}})", ""},
    {"POST", "guide/finish/setup/", "", R"({"success":null})", "uci -q del tarnvale.main.show_guide"},
    {"GET", "guide/pppoe/", "", R"({"error":"WAN not exists","success":-1011})", ""},
    {"POST", "guide/pppoe/", R"({"account":"a","password":"p"})", R"({"success":null})",
     "set network.wan.username='a'"},
    {"POST", "guide/lan/", R"({"lanIp":"192.168.7.1","netMask":"255.255.255.0"})", R"({"success":0})",
     "uci set network.lan.ipaddr='192.168.7.1'"},
    {"GET", "guide/lan/", "", R"({"result":{"lanIp":"192.168.100.1","netMask":"255.255.255.0"}})", ""},
};

TEST_F(GuideRoutes, EveryRouteIsGated) { expectEveryRouteGated(kRoutes); }

TEST_F(GuideRoutes, EveryRouteReachesItsOperation) {
    fake_.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{R"({"interface":[]})"});
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{});
    expectEveryRouteReaches(kRoutes, ReplyIs::Whole);
}

TEST_F(GuideRoutes, ErrorsAndMethods) {
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
        std::string allow, reply;
    };
    const Case cases[] = {
        {"POST", "guide/lan/", R"({"lanIp":"192.168.7.1"})", 200, "",
         R"({"error":"missing params","success":-1000})"
         "\n"},
        {"POST", "guide/pppoe/", "[", 200, "",
         R"({"error":"unexpected end of JSON input","success":-1000})"
         "\n"},
        {"PUT", "guide/lan/", "", 405, "GET, OPTIONS, POST", "Method Not Allowed\n"},
        {"GET", "guide/gateway-router/", "", 405, "OPTIONS, POST", "Method Not Allowed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto seen = serve(c.method, c.path, c.body, kLive.c_str());
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.allow, c.allow);
        EXPECT_EQ(seen.body, c.reply);
    }
    EXPECT_EQ(commands().find("uci"), std::string::npos) << commands();
}

}  // namespace
