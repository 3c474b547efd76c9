// The guide's feed-mirror, dynamic DNS and tunnel routes of tarnvale in the sandbox on the
// demo tree: the feed list rewritten in place, the scripts run by bash against the fake
// uci, the updater and tunnel daemon as stand-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tarnvale_sandbox.h"

namespace {

namespace fs = std::filesystem;
using e2e::blocks;
using testing::MatchesRegex;
using testsupport::Sandbox;

// After the shared prelude: `get NAME PATH`, and `cpost NAME PATH BODY SID` with the page's
// session cookie; U is the group's twin under "u/".
const std::string kGuidePrelude = e2e::servePrelude("guide") + R"(
U=http://127.0.0.1:3038/cgi-bin/luci/orvane/u/guide
get() { printf '== %s\n' "$1"; curl -s -H "$S" "$G/$2/"; }
cpost() { printf '== %s\n' "$1"; curl -s -H "$S" -b "sysauth=$4" -X POST --data-binary "$3" "$G/$2/"; }
)";

// The core line has no counterpart in the list under /rom that the first test writes, and it is
// gone from the list expected after the move.
const char* kTsinghuaFeeds =
    "src/gz orvaneos_core https://mirrors.tuna.tsinghua.edu.cn/openwrt/releases/23.05.3/targets/x/packages\n"
    "src/gz orvaneos_base https://mirrors.tuna.tsinghua.edu.cn/openwrt/releases/23.05.3/packages/y/base\n";

// SetUp prepares the state both tests share. The tunnel daemon is left out of it, because the
// second test depends on its absence.
class GuideService : public e2e::TarnvaleSandbox {
protected:
    void SetUp() override {
        e2e::TarnvaleSandbox::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // lines below would run on a sandbox that was not set up.
        if (IsSkipped()) return;
        auto& fx = sandbox_.fixture();
        // Mode 0600 is set on purpose: the move must keep it, and the "feed mode" step reads it
        // back.
        fx.write("/etc/opkg/distfeeds.conf", kTsinghuaFeeds, 0600);
        // ip_url is an option the route does not write. It shows that an existing section is
        // updated and not replaced.
        fx.write("/etc/config/ddns", "config service 'myddns_ipv4'\n\toption ip_url 'http://old.example'\n");
        fx.write("/etc/config/zunmesh", "config zunmesh\n\toption enabled '0'\n");
        fx.write("/usr/lib/opkg/info/zunmesh.control", "Package: zunmesh\n");
        fx.write("/etc/fake-ubus/network.interface/dump.json",
                 R"({"interface":[{"interface":"wan","ipv4-address":[{"address":"203.0.113.5","mask":24}],)"
                 R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"203.0.113.1"}]}]})");
        // Only the session named busy has a pending change, here in ddns. Other sessions get the
        // empty list from the general answer written next.
        fx.write("/etc/fake-ubus/uci/changes/0.json",
                 R"({"message":{"config":"ddns","ubus_rpc_session":"busy"},"answer":{"changes":[["set","x"]]}})");
        fx.write("/etc/fake-ubus/uci/changes.json", R"({"changes":[]})");
        // "Stopped" is what the read route hands on as ipv4Domain.
        fx.write("/etc/fake-ubus/luci.ddns/get_services_status.json", R"({"myddns_ipv4":{"next_update":"Stopped"}})");
        const std::string standIn = Sandbox::fakeDirs().back() + "/stand-in";
        sandbox_.addTool("/etc/init.d/zunmesh", standIn);
        sandbox_.addTool("/usr/lib/ddns/dynamic_dns_lucihelper.sh", standIn);
    }

    // The tunnel daemon's stand-in: its status line names the device.
    void tunnelDaemon() {
        // The file lies beside the state directory, not in it, so the fixture has to remove it
        // itself in TearDown.
        daemon_ = sandbox_.state() + "-zunmesh";
        // The unnamed stream is closed at the end of this statement, so the script is complete
        // before its mode is set and it is added as a tool. Arguments other than -w give no output
        // and status 1.
        std::ofstream(daemon_) << "#!/bin/sh\n[ \"$1\" = -w ] && echo 'device: e2e0d00d online'\n";
        fs::permissions(daemon_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        sandbox_.addTool("/usr/sbin/zunmesh", daemon_);
    }
    void TearDown() override {
        // The path is empty in a test that never called tunnelDaemon(), and then there is nothing
        // to remove.
        if (!daemon_.empty()) fs::remove(daemon_);
        e2e::TarnvaleSandbox::TearDown();
    }

    std::string daemon_;
};

// The steps share one service and build on each other: the refused ddns write comes before the
// accepted one, and the first read fixes the tunnel address that the second must repeat.
TEST_F(GuideService, FeedMirrorDdnsAndTunnel) {
    tunnelDaemon();
    sandbox_.makeDir("/rom");
    // The list under /rom names another host and has only the base feed. The list expected after
    // the move has that same single feed, with the chosen mirror's host.
    sandbox_.fixture().write("/rom/etc/opkg/distfeeds.conf",
                             "src/gz orvaneos_base https://downloads.openwrt.org/releases/23.05.3/packages/y/base\n");
    // G=$U before a call switches the group's address for that one call, so both prefixes are
    // used. The bodies are in single quotes, so $(x) reaches the service as text, and '"'"' puts
    // one quote into the domain.
    auto r = sandbox_.shell(kGuidePrelude + R"sh(
get "feed" soft-source
post "feed unknown" soft-source '{"softSourceIdentity":"tsinghua"}'
post "feed move" soft-source '{"softSourceIdentity":"USTC"}'
show "feed list" cat /etc/opkg/distfeeds.conf
show "feed mode" stat -c %a /etc/opkg/distfeeds.conf
G=$U cpost "ddns busy" ddns '{"domain":"a.example","ipVersion":"ipv4","serviceName":"ali"}' busy
show "busy staged" uci changes
cpost "ddns write" ddns '{"domain":"it'"'"'s.example","ipVersion":"ipv4","serviceName":"ali","userName":" bob ","password":"p w"}' none
show "ddns section" uci show ddns.myddns_ipv4
G=$U get "ddns read" ddns
get "ddns read again" ddns
post "tunnel" zunmesh '{"token":"tok $(x)"}'
post "tunnel address" zunmesh/address '{"address":"https://mine.example:443"}'
show "tunnel section" uci show zunmesh
get "tunnel config" zunmesh/config
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_EQ(
        b["feed"],
        R"({"result":{"softSource":{"identity":"Tsinghua","name":"清华大学","url":"https://mirrors.tuna.tsinghua.edu.cn/openwrt/"}}})"
        "\n");
    // The identity is compared with its case: "tsinghua" is refused, though the list in use was
    // just reported as "Tsinghua".
    EXPECT_EQ(b["feed unknown"], "{\"error\":\"没有获取到对应的软件源\",\"success\":-1000}\n");
    EXPECT_EQ(
        b["feed move"],
        R"({"result":{"softSource":{"identity":"USTC","name":"中国科学技术大学","url":"https://mirrors.ustc.edu.cn/openwrt/"}}})"
        "\n");
    EXPECT_EQ(b["feed list"],
              "src/gz orvaneos_base https://mirrors.ustc.edu.cn/openwrt/releases/23.05.3/packages/y/base\n");
    EXPECT_EQ(b["feed mode"], "600\n");
    EXPECT_EQ(b["ddns busy"], "{\"error\":\"-100\",\"scope\":\"guide.ddns\",\"success\":null}\n");
    // Nothing may be staged by the refused request, so the listing is empty.
    EXPECT_EQ(b["busy staged"], "");
    EXPECT_EQ(b["ddns write"], "{\"success\":0}\n");
    // The short name ali is stored as aliyun.com, and the user name loses its outer spaces while
    // the password keeps its inner one. The quote in the domain comes back as '\'' because uci
    // show quotes values for the shell.
    EXPECT_EQ(b["ddns section"],
              "ddns.myddns_ipv4=service\n"
              "ddns.myddns_ipv4.ip_url='http://old.example'\n"
              "ddns.myddns_ipv4.enabled='1'\n"
              "ddns.myddns_ipv4.use_ipv6='0'\n"
              "ddns.myddns_ipv4.service_name='aliyun.com'\n"
              "ddns.myddns_ipv4.lookup_host='it'\\''s.example'\n"
              "ddns.myddns_ipv4.domain='it'\\''s.example'\n"
              "ddns.myddns_ipv4.username='bob'\n"
              "ddns.myddns_ipv4.password='p w'\n"
              "ddns.myddns_ipv4.ip_source='network'\n"
              "ddns.myddns_ipv4.ip_network='wan'\n"
              "ddns.myddns_ipv4.interface='wan'\n"
              "ddns.myddns_ipv4.use_syslog='2'\n"
              "ddns.myddns_ipv4.check_unit='minutes'\n"
              "ddns.myddns_ipv4.force_unit='minutes'\n"
              "ddns.myddns_ipv4.retry_unit='seconds'\n");
    // The middle part is the id from the daemon's status line; the one or two digits behind it are
    // not fixed. The pattern's line break before )re matches the one that ends the reply.
    EXPECT_THAT(
        b["ddns read"],
        MatchesRegex(
            R"re(\{"result":\{"zunmeshDomain":"https://orv-e2e0d00d-[0-9]{1,2}\.tunnel\.orvaneos\.net:443","ipv4Domain":"Stopped"\}\}
)re"));
    // The first read went through the u/ prefix and this one did not, yet the number must be the
    // same.
    EXPECT_EQ(b["ddns read again"], b["ddns read"]);
    EXPECT_EQ(b["tunnel"], "{\"success\":0}\n");
    EXPECT_EQ(b["tunnel address"], "{\"success\":0}\n");
    // The token still reads $(x), so no shell expanded it on its way into the configuration.
    EXPECT_EQ(b["tunnel section"],
              "zunmesh.@zunmesh[0]=zunmesh\n"
              "zunmesh.@zunmesh[0].enabled='1'\n"
              "zunmesh.@zunmesh[0].address='https://mine.example:443'\n"
              "zunmesh.@zunmesh[0].token='tok $(x)'\n");
    EXPECT_EQ(b["tunnel config"], "{\"result\":{\"deviceId\":\"e2e0d00d\",\"netAddr\":\"127.0.0.1\"}}\n");
    // The stand-ins these routes reach (the service's start reaches others).
    std::vector<std::vector<std::string>> reached;
    for (auto& call : sandbox_.calls()) {
        if (call[0] == "dynamic_dns_lucihelper.sh" || call[0] == "zunmesh") reached.push_back(call);
    }
    // One start and one restart are expected in all, although two tunnel posts succeed and two
    // ddns writes are sent: the refused write must not start the updater.
    EXPECT_EQ(reached, (std::vector<std::vector<std::string>>{
                           {"dynamic_dns_lucihelper.sh", "-S", "myddns_ipv4", "--", "start"}, {"zunmesh", "restart"}}));
}

// No daemon answers here, so the id in the address is empty and two hyphens meet, as in orv--7.
TEST_F(GuideService, WithoutTheTunnelDaemonTheAddressHasNoDeviceId) {
    auto r = sandbox_.shell(kGuidePrelude + R"sh(
get "read" ddns
get "again" ddns
get "config" zunmesh/config
show "stored" uci get zunmesh.@zunmesh[0].address
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_THAT(
        b["read"],
        MatchesRegex(
            R"re(\{"result":\{"zunmeshDomain":"https://orv--[0-9]{1,2}\.tunnel\.orvaneos\.net:443","ipv4Domain":"Stopped"\}\}
)re"));
    EXPECT_EQ(b["again"], b["read"]);
    // uci get ends its line with a newline, which substr takes off. Were the block empty, the
    // length would wrap to the largest value and substr would give an empty text, so the
    // comparison fails without a throw.
    EXPECT_EQ("{\"result\":{\"zunmeshDomain\":\"" + b["stored"].substr(0, b["stored"].size() - 1) +
                  "\",\"ipv4Domain\":\"Stopped\"}}\n",
              b["read"]);
    // With no id to report the key is left out, not sent as an empty string.
    EXPECT_EQ(b["config"], "{\"result\":{\"netAddr\":\"127.0.0.1\"}}\n");
}

}  // namespace
