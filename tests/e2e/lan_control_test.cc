// The LAN-control routes of tarnvale in the sandbox, on a router tree with a user tag, a
// lease, a limit and a block: the scripts run by bash against the fake uci, and the
// config.change events reach the fake ubus.
#include <gtest/gtest.h>

#include <filesystem>

#include "tarnvale_sandbox.h"

namespace {

namespace fs = std::filesystem;
using e2e::blocks;

const std::string kLanFixture = std::string(TV_DEMO_FIXTURE) + "/../lan-router";

const std::string kLanPrelude = e2e::servePrelude("lanctrl");

class LanControl : public e2e::TarnvaleSandbox {
protected:
    void SetUp() override {
        TarnvaleSandbox::SetUp();
        if (IsSkipped()) return;
        fs::copy(kLanFixture, sandbox_.fixture().root(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

TEST_F(LanControl, WritesReachTheConfigurationAndAreAnnounced) {
    auto r = sandbox_.shell(kLanPrelude + R"sh(
post "tag" dhcpTagsConfig '{"action":"add","tagName":"tv","tagTitle":"TV $(touch /tmp/pwned)","dhcpOption":["3,192.168.1.8","6,192.168.1.8"]} trailing'
show "tag stored" uci show dhcp.tv
post "lease" staticDeviceConfig '{"action":"modify","assignedMac":"AA:00:00:00:00:05","assignedIP":"192.168.1.50","bindIP":true,"hostname":"pc","tagName":"tv"}'
show "leases" uci show dhcp.@host[0]
post "retype the pool" dhcpTagsConfig '{"action":"modify","tagName":"lan","tagTitle":"x","dhcpOption":["3,1.1.1.1"]}'
post "limit" speedLimitConfig '{"action":"add","mac":"aa:00:00:00:00:05","ip":"192.168.1.5","networkAccess":true,"downloadSpeed":500,"uploadSpeed":50}'
show "eqos" uci show eqos
show "blocks" eval 'uci show firewall | grep -c BL_'
show "staged" uci changes
show "pwned" eval '[ -e /tmp/pwned ] && echo yes || echo no'
show "events" eval 'grep -o "package\\\\\":\\\\\"[a-z]*" /etc/fake-ubus/calls.log | cut -d"\"" -f3 | tr -d "\\\\"'
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_EQ(b["tag"], "{}\n");
    EXPECT_EQ(b["tag stored"],
              "dhcp.tv=tag\n"
              "dhcp.tv.tag_title='TV $(touch /tmp/pwned)'\n"
              "dhcp.tv.dhcp_option='3,192.168.1.8' '6,192.168.1.8'\n");
    EXPECT_EQ(b["lease"], "{}\n");
    // The lease stored with a lower-case MAC was replaced, not joined by a second one.
    EXPECT_EQ(b["leases"],
              "dhcp.@host[0]=host\n"
              "dhcp.@host[0].enabled='1'\n"
              "dhcp.@host[0].mac='AA:00:00:00:00:05'\n"
              "dhcp.@host[0].tag='tv'\n"
              "dhcp.@host[0].name='pc'\n"
              "dhcp.@host[0].ip='192.168.1.50'\n");
    EXPECT_EQ(b["retype the pool"], "{\"error\":\"invalid tag name\",\"success\":-1000}\n");
    EXPECT_EQ(b["limit"], "{}\n");
    // The earlier limit of the address gave way to the new one.
    EXPECT_EQ(b["eqos"],
              "eqos.@eqos[0]=eqos\n"
              "eqos.@eqos[0].enabled='0'\n"
              "eqos.@device[0]=device\n"
              "eqos.@device[0].ip='192.168.1.5'\n"
              "eqos.@device[0].download='500'\n"
              "eqos.@device[0].upload='50'\n"
              "eqos.@device[0].comment=''\n");
    EXPECT_EQ(b["blocks"], "0\n");  // the block written with a lower-case MAC is lifted
    EXPECT_EQ(b["staged"], "");
    EXPECT_EQ(b["pwned"], "no\n");
    EXPECT_EQ(b["events"], "dhcp\ndnsmasq\ndhcp\neqos\nfirewall\n");
}

// Values with an apostrophe are stored in the form the uci tool writes ('Bob'\''s phone'),
// and the lists still read them after the service starts again.
TEST_F(LanControl, ApostrophesSurviveARestart) {
    auto r = sandbox_.shell(kLanPrelude + R"sh(
post "lease" staticDeviceConfig '{"action":"add","assignedMac":"AA:00:00:00:00:07","assignedIP":"192.168.1.70","bindIP":true,"hostname":"Bob'"'"'s phone"}'
post "limit" speedLimitConfig '{"action":"add","mac":"aa:00:00:00:00:07","ip":"192.168.1.7","networkAccess":true,"downloadSpeed":500,"uploadSpeed":50,"comment":"Bob'"'"'s tv"}'
show "stored" grep -h "Bob" /etc/config/dhcp /etc/config/eqos
restart
show "leases" eval 'curl -s -H "$S" "$G/listStaticDevices/" | grep -o "Bob[^\"]*"'
show "limits" eval 'curl -s -H "$S" "$G/listSpeedLimitedDevices/" | grep -o "Bob[^\"]*"'
post "another limit" speedLimitConfig '{"action":"add","mac":"aa:00:00:00:00:08","ip":"192.168.1.8","networkAccess":true,"downloadSpeed":10,"uploadSpeed":10}'
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = blocks(r.out);
    EXPECT_EQ(b["lease"], "{}\n");
    EXPECT_EQ(b["limit"], "{}\n");
    EXPECT_EQ(b["stored"], "\toption name 'Bob'\\''s phone'\n\toption comment 'Bob'\\''s tv'\n");
    EXPECT_EQ(b["leases"], "Bob's phone\n");
    EXPECT_EQ(b["limits"], "Bob's tv\n");
    EXPECT_EQ(b["another limit"], "{}\n");
}

}  // namespace
