// The network set-up rows of the guide (dns-config to lan), shared by the tests of their
// group and of the whole guide table: the router they run on, and each row's reply and
// command on it.
#pragma once

#include "route_table_fixture.h"

namespace guidetable {

// LAN address, a DHCP pool switched off, and the guide shown.
inline void writeNetworkFixture(const testsupport::FixtureTree& fx) {
    fx.write("/etc/config/network", "config interface 'lan'\n\toption ipaddr '192.168.100.1/24'\n");
    fx.write("/etc/config/dhcp", "config dhcp 'lan'\n\toption ignore '1'\n");
    fx.write("/etc/config/tarnvale", "config tarnvale 'main'\n\toption show_guide '1'\n\toption setup '1'\n");
}

// With `ubus call network.interface dump` answering {"interface":[]} and every other command succeeding.
inline const servertest::Route kGuideNetworkRows[] = {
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

}  // namespace guidetable
