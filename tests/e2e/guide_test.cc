// The setup guide's network routes of tarnvale serve in the sandbox, on the demo router
// tree: the fake uci stages and commits, the fake ubus hears the change events.
#include <gtest/gtest.h>

#include "tarnvale_sandbox.h"

namespace {

const char* kDhcp = "config dhcp 'lan'\n\toption interface 'lan'\n\toption start '100'\n\toption limit '150'\n";

// `ask NAME METHOD PATH [BODY]` prints "NAME: " and the reply body; every step prints one line.
const std::string kScript = e2e::kShellWaits + R"sh(
set -u
A=http://127.0.0.1:3038/cgi-bin/luci/orvane/
ask() {
    printf '%s: ' "$1"
    curl -s -X "$2" -H "X-Forwarded-Sid: dec0de00dec0de00dec0de00dec0de00" --data-binary "${4-}" "$A$3"
}
echo "$(</etc/config/dhcp)" >/tmp/dhcp.before
tarnvale serve >/tmp/serve.log 2>&1 &
up "$A" || { echo "no listener"; exit 1; }
printf 'no session: '
curl -s "${A}guide/lan/"
ask "lan" GET guide/lan/
ask "client mode" GET guide/client-mode/
ask "dns" GET guide/dns-config/
ask "pppoe" GET guide/pppoe/
ask "need setup" GET guide/need/setup/
ask "finish setup" POST guide/finish/setup/
ask "refused lan" POST guide/lan/ \
    '{"lanIp":"192.168.100.300","netMask":"255.255.255.0","enableDhcp":true,"dhcpStart":"192.168.100.10","dhcpEnd":"192.168.100.20"}'
echo "changes after the refusal: [$(uci changes)]"
[[ "$(</etc/config/dhcp)" == "$(</tmp/dhcp.before)" ]] && echo "dhcp untouched"
ask "lan with a pool" POST guide/lan/ \
    '{"lanIp":"192.168.50.1","netMask":"255.255.255.0","enableDhcp":true,"dhcpStart":"192.168.50.10","dhcpEnd":"192.168.50.59"}'
echo "changes after the change: [$(uci changes)]"
ask "lan again" GET guide/lan/
ask "static WAN with automatic DNS" POST guide/client-mode/ \
    '{"wanProto":"static","staticIp":"203.0.113.5","subnetMask":"255.255.255.0","gateway":"203.0.113.1","dnsProto":"auto"}'
echo "log: [$(</tmp/serve.log)]"
)sh";

using GuideServe = e2e::TarnvaleSandbox;

TEST_F(GuideServe, NetworkRoutesOnTheDemoTree) {
    auto& tree = sandbox_.fixture();
    // The file has to be there before the script runs, because the script copies it first and
    // compares it after the refused request.
    tree.write("/etc/config/dhcp", kDhcp);
    tree.write("/etc/fake-ubus/service/event.json", "{}");
    auto r = sandbox_.shell(kScript);
    // The script ends with an echo, so a status other than 0 points to an early end, such as the
    // exit when no listener came up.
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    EXPECT_EQ(r.out,
              "no session: {\"success\":-1001}\n"
              R"(lan: {"result":{"dhcpEnd":"192.168.100.249","dhcpStart":"192.168.100.100","enableDhcp":true,)"
              R"("lanIp":"192.168.100.1","netMask":"255.255.255.0"}})"
              "\n"
              R"(client mode: {"result":{"dnsProto":"auto","manualDnsIp":[],"wanProto":"dhcp"}})"
              "\n"
              R"(dns: {"result":{"dnsProto":"auto","interfaceName":"wan","manualDnsIp":null}})"
              "\n"
              R"(pppoe: {"result":{}})"
              "\n"
              R"(need setup: {"result":{}})"
              "\n"
              R"(finish setup: {"success":null})"
              "\n"
              R"(refused lan: {"error":"ip不合法","success":-1000})"
              "\n"
              "changes after the refusal: []\n"
              "dhcp untouched\n"
              R"(lan with a pool: {"success":0})"
              "\n"
              "changes after the change: []\n"
              R"(lan again: {"result":{"dhcpEnd":"192.168.50.59","dhcpStart":"192.168.50.10","enableDhcp":true,)"
              R"("lanIp":"192.168.50.1","netMask":"255.255.255.0"}})"
              "\n"
              R"(static WAN with automatic DNS: {"error":"静态IP地址，dns必须手动配置","success":-1001})"
              "\n"
              "log: []\n");
    // The change events of the pool's commit, then of the address's.
    std::string events = tree.read("/etc/fake-ubus/calls.log");
    // The log holds the event as JSON inside a string, so the backslashes before the quotes are
    // part of the text searched for.
    auto dhcpEvent = events.find(R"(\"package\":\"dhcp\")");
    auto networkEvent = events.find(R"(\"package\":\"network\")");
    // Both finds are checked before their order: npos is the largest value, so a missing network
    // event alone would pass the comparison below.
    EXPECT_NE(dhcpEvent, std::string::npos) << events;
    EXPECT_NE(networkEvent, std::string::npos) << events;
    // find returns the first occurrence, so this compares the first event of each package.
    EXPECT_LT(dhcpEvent, networkEvent) << events;
    // The pool from .10 to .59 includes both ends: 59 - 10 + 1 is 50. The file is read directly,
    // so the stored count is checked and not only the end address the route works out from it.
    EXPECT_NE(tree.read("/etc/config/dhcp").find("option limit '50'"), std::string::npos)
        << tree.read("/etc/config/dhcp");
}

}  // namespace
