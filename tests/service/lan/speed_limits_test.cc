// Speed limits and access blocks: the writes run by bash against the fake uci
// and ubus, and the limit list read back from the same files.
#include "service/lan/speed_limits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lan_fixture.h"
#include "platform/json/writer.h"
#include "service/lan/speed_limit_config.h"
#include "support/fake_executor.h"

namespace {

using namespace service;
using Strings = std::vector<std::string>;

constexpr const char* kEqos =
    "config eqos\n\toption enabled '1'\n\toption download '100'\n\toption upload '20'\n\n"
    "config device\n\toption ip '192.168.1.5'\n\toption download '9'\n\toption upload '1'\n\toption comment 'pc'\n\n"
    "config device\n\toption ip '192.168.1.6'\n\toption download 'lots'\n\n"
    "config device\n\toption ip '192.168.1.5'\n\toption download '7'\n";
// The first block was written by hand with a lower-case MAC.
constexpr const char* kLimitsFirewall =
    "config zone\n\toption name 'lan'\n\n"
    "config rule\n\toption name 'BL_AA0000000005'\n\toption src 'lan'\n\toption dest 'wan'\n"
    "\toption target 'REJECT'\n\toption proto 'all'\n\toption src_mac 'aa:00:00:00:00:05'\n\n"
    "config rule\n\toption name 'Allow-Ping'\n\toption target 'ACCEPT'\n\n"
    "config rule\n\toption name 'BL_AA0000000007'\n\toption target 'REJECT'\n\toption src_mac 'AA:00:00:00:00:07'\n";

// Requests change real files in the fixture tree, and the helpers below boil those files down to
// one line each, so a test can compare the whole state after every step. Inside this namespace the
// name SpeedLimits means this fixture.
class SpeedLimits : public lantest::LanRouter {
protected:
    // The base comes first, as it checks for the fake tools and writes the LAN state. If its
    // ASSERT fails, only the base function returns early and the files below are still written,
    // but GoogleTest then skips the test body.
    void SetUp() override {
        LanRouter::SetUp();
        fx.write("/etc/config/eqos", kEqos);
        fx.write("/etc/config/firewall", kLimitsFirewall);
    }
    // "ip down/up" of each eqos device, in file order.
    std::string limits() const {
        std::string out;
        for (const auto& s : sections("eqos")) {
            if (!s.starts_with("config device")) continue;
            // The 9 is the length of "option " plus that of the space and opening quote around the
            // name, so for ip the value starts 11 characters after the match. It ends at the next
            // quote, which suits addresses and speeds but would cut a comment such as "it's"
            // short. A missing option shows as "-".
            auto opt = [&](const std::string& name) {
                size_t at = s.find("option " + name + " '");
                return at == std::string::npos
                           ? std::string("-")
                           : s.substr(at + name.size() + 9, s.find('\'', at + name.size() + 9) - at - name.size() - 9);
            };
            out += (out.empty() ? "" : " ") + opt("ip") + " " + opt("download") + "/" + opt("upload");
        }
        return out;
    }
    // The names of the firewall's rules, in file order.
    std::string rules() const {
        std::string out;
        for (const auto& s : sections("firewall")) {
            // The marker is 13 characters long, hence the offsets below. The zone also has a name
            // option, so the section head has to be tested too, or "lan" would be listed as a
            // rule.
            size_t at = s.find("option name '");
            if (s.starts_with("config rule") && at != std::string::npos)
                out += (out.empty() ? "" : " ") + s.substr(at + 13, s.find('\'', at + 13) - at - 13);
        }
        return out;
    }
};

TEST_F(SpeedLimits, LimitReplacesTheDevicesLimitAndBlock) {
    // With network access and an address: the first limit of the address and the block
    // of the MAC (stored in lower case) give way to one new limit.
    ASSERT_EQ(
        postText(SpeedLimitConfig, R"({"action":"add","mac":"aa:00:00:00:00:05","ip":"192.168.1.5",)"
                                   R"("networkAccess":true,"downloadSpeed":300,"uploadSpeed":30,"comment":"it's"})"),
        "");
    // Only the first limit of the address, 9/1, is replaced. Its second one, 7/-, stays, and the
    // new limit is appended at the end of the file.
    EXPECT_EQ(limits(), "192.168.1.6 lots/- 192.168.1.5 7/- 192.168.1.5 300/30");
    EXPECT_EQ(rules(), "Allow-Ping BL_AA0000000007");
    // A quote inside a quoted uci value is written by closing the quotes, adding an escaped quote
    // and opening them again, so the comment has passed through the shell and uci intact.
    EXPECT_NE(config("eqos").find(R"(option comment 'it'\''s')"), std::string::npos) << config("eqos");
    // Each changed package is announced once, eqos before firewall, even though eqos had both a
    // removal and an addition.
    EXPECT_EQ(events(), (Strings{"eqos", "firewall"}));

    // Without network access: a block in place of the limit, and no new limit.
    ASSERT_EQ(postText(SpeedLimitConfig, R"({"action":"modify","mac":"AA:00:00:00:00:06","ip":"192.168.1.6"})"), "");
    EXPECT_EQ(limits(), "192.168.1.5 7/- 192.168.1.5 300/30");
    // The new rule is the last section. Its name is "BL_" and the MAC without colons, which
    // together with REJECT and src_mac is what isBlockRule looks for when the list is read back.
    EXPECT_EQ(sections("firewall").back(),
              "config rule\n\toption name 'BL_AA0000000006'\n\toption src 'lan'\n\toption dest 'wan'\n"
              "\toption target 'REJECT'\n\toption proto 'all'\n\toption src_mac 'AA:00:00:00:00:06'\n");

    // Delete by address alone: the first limit of that address goes.
    ASSERT_EQ(postText(SpeedLimitConfig, R"({"action":"delete","ip":"192.168.1.5"})"), "");
    // The steps build on each other: 7/- is now the first limit of the address and goes, while
    // 300/30 would take another request. With no MAC given, the blocks stay as they are, including
    // the one added in the step before.
    EXPECT_EQ(limits(), "192.168.1.5 300/30");
    EXPECT_EQ(rules(), "Allow-Ping BL_AA0000000007 BL_AA0000000006");
}

// The refused requests name a device that has both a limit and a block, so one that was carried
// out in part would show in the files. The last case adds nothing because a limit needs an address
// and a device with network access needs no block.
TEST_F(SpeedLimits, RequestsThatChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"mac":"AA:00:00:00:00:05"})", "action is required"},
        {R"({"action":"add","ip":"192.168.1.5"})", "mac is required"},
        {R"({"action":"add","mac":"AA:00:00:00:00:5"})", "invalid mac address"},
        {R"({"action":"add","mac":"AA:00:00:00:00:05","ip":"192.168.1.5; reboot"})", "invalid ip address"},
        {R"({"action":"add","mac":"AA:00:00:00:00:05","ip":"192.168.1.5","comment":"a\rb"})",
         "control characters are not allowed"},
        // Nothing to remove and nothing to add: nothing runs.
        {R"({"action":"delete","mac":"AA:00:00:00:00:09"})", ""},
        {R"({"action":"add","mac":"AA:00:00:00:00:09","networkAccess":true})", ""},
    };
    for (const auto& [body, want] : cases) EXPECT_EQ(postText(SpeedLimitConfig, body), want) << body;
    // Comparing the whole text also catches a rewrite that keeps the settings but changes their
    // layout.
    EXPECT_EQ(config("eqos"), kEqos);
    EXPECT_EQ(config("firewall"), kLimitsFirewall);

    // This request has no address, so it is the missing firewall file that stops it. In the next
    // one both files are gone and the eqos message comes back, which fixes the order: limits are
    // looked up before blocks.
    std::filesystem::remove(fx.path("/etc/config/firewall"));
    EXPECT_EQ(postText(SpeedLimitConfig, R"({"action":"add","mac":"AA:00:00:00:00:05"})"),
              "fetch firewall rule failed");
    std::filesystem::remove(fx.path("/etc/config/eqos"));
    EXPECT_EQ(postText(SpeedLimitConfig, R"({"action":"add","mac":"AA:00:00:00:00:05","ip":"192.168.1.5"})"),
              "fetch eqos device failed");
    // The log covers the whole test, so neither the refused nor the failed requests sent an event.
    EXPECT_EQ(events(), Strings{});
}

// With the switch off and both speeds zero, 2000 and 200 are stored, neither the zeros nor the
// earlier 100 and 20. Speeds above zero are stored as given.
TEST_F(SpeedLimits, GlobalSwitch) {
    ASSERT_EQ(postText(EnableSpeedLimit, R"({"enabled":false,"downloadSpeed":0,"uploadSpeed":0})"), "");
    EXPECT_EQ(sections("eqos").front(),
              "config eqos\n\toption enabled '0'\n\toption download '2000'\n\toption upload '200'\n");
    ASSERT_EQ(postText(EnableSpeedLimit, R"({"enabled":true,"downloadSpeed":5,"uploadSpeed":6})"), "");
    EXPECT_EQ(sections("eqos").front(),
              "config eqos\n\toption enabled '1'\n\toption download '5'\n\toption upload '6'\n");
    EXPECT_EQ(events(), (Strings{"eqos", "eqos"}));
}

TEST_F(SpeedLimits, ListJoinsTheLan) {
    fx.write("/etc/config/dhcp", "config host\n\toption mac 'AA:00:00:00:00:05'\n\toption name 'pc'\n");
    // The neighbours come from the ARP table of the LAN's device.
    fx.write("/proc/net/arp",
             "IP address       HW type     Flags       HW address            Mask     Device\n"
             "192.168.1.5      0x1         0x2         aa:00:00:00:00:05     *        br-lan\n"
             "192.168.1.7      0x1         0x2         aa:00:00:00:00:07     *        br-lan\n");
    testsupport::FakeExecutor fake;
    // The size is tested first so that argv[3] exists. The name answered has to equal the Device
    // column of the ARP table above, or no neighbour would be found.
    fake.on([](const platform::exec::Command& c) { return c.argv.size() > 3 && c.argv[3] == "lan"; }, {"br-lan\n"});
    auto list = GetListSpeedLimitedDevices(platform::Context::background());
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(*platform::json::marshal(*list),
              R"({"result":[{"comment":"pc","downloadSpeed":9,"enabled":true,"ip":"192.168.1.5",)"
              R"("mac":"AA:00:00:00:00:05","uploadSpeed":1,"hostname":"pc"},)"
              R"({"enabled":true,"ip":"192.168.1.6","networkAccess":true},)"
              R"({"downloadSpeed":7,"enabled":true,"ip":"192.168.1.5","mac":"AA:00:00:00:00:05","hostname":"pc"},)"
              R"({"enabled":true,"ip":"192.168.1.7","mac":"AA:00:00:00:00:07"}]})");

    // An eqos file without sections is not an error, just no limits; the missing firewall file is
    // what fails the list.
    fx.write("/etc/config/eqos", "");
    std::filesystem::remove(fx.path("/etc/config/firewall"));
    auto missing = GetListSpeedLimitedDevices(platform::Context::background());
    EXPECT_EQ(missing ? "" : missing.error().message(), "firewall rule section not found");
}

}  // namespace
