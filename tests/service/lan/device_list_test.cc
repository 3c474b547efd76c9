// The device list: the ARP neighbours of the LAN joined with vendors, LuCI's
// host names, static leases, limits and blocks.
#include "service/lan/device_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/json/writer.h"
#include "service/wifi/wifi_drivers.h"
#include "service/wifi/wifi_fixture.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using platform::Context;
using testsupport::Reply;

// Compared as whole argument lists; the other commands in the fixture are recognised by a single
// argument.
const std::vector<std::string> kLanStatusCall = {"ubus", "-S", "call", "network.interface.lan", "status"};
const std::vector<std::string> kHintsCall = {"ubus", "-S", "call", "luci-rpc", "getHostHints"};

class DeviceList : public ::testing::Test {
protected:
    void SetUp() override {
        // A board whose Wi-Fi driver fits, with one station associated.
        static std::once_flag registered;
        // The selector belongs to the process while SetUp runs once per test, so registering here
        // without the flag would add the drivers again each time.
        std::call_once(registered, [] { service::registerWifiDrivers(service::wifiSelector()); });
        // Written before the load below, which reads the package from this tree.
        fx.write("/etc/config/wireless", wifitest::kMt3000);
        (void)uci::LoadConfig("wireless", true);
        // The length is checked before the index, because this predicate also sees shorter
        // commands. MAC 07 is the only station, so it is the only row with intr `wifi`.
        fake.on([](const platform::exec::Command& c) { return c.argv.size() > 4 && c.argv[4] == "assoclist"; },
                Reply{R"({"results":[{"mac":"aa:00:00:00:00:07"}]})"});
        fake.onArgs(kLanStatusCall, Reply{R"({"ipv4-address":[{"address":"192.168.1.1","mask":24}],)"
                                          R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"192.168.1.254"}]})"});
        // Does not catch the status call above, whose fourth argument is the longer
        // network.interface.lan. The answer names the bridge that ARP rows must belong to.
        fake.on([](const platform::exec::Command& c) { return c.argv.size() > 3 && c.argv[3] == "lan"; },
                Reply{"br-lan\n"});
        // The last label of a hint is cut off: phone.lan becomes phone, and a.b.lan becomes a.b.
        // The keys are upper case while the ARP table is lower case, so the join must not depend
        // on case.
        fake.onArgs(kHintsCall,
                    Reply{R"({"AA:00:00:00:00:05":{"name":"phone.lan","ipaddrs":["192.168.1.5"]},)"
                          R"("AA:00:00:00:00:06":{"name":"nodot"},"AA:00:00:00:00:07":{"name":"a.b.lan"}})"});
        // The process loads the vendor table once, from the first tree that asks: every test writes the same one.
        fx.write("/usr/share/tarnvale/manuf", "AA:00:00\tVendorA\n");
        fx.write("/proc/net/arp",
                 "IP address       HW type     Flags       HW address            Mask     Device\n"
                 "192.168.1.5      0x1         0x2         aa:00:00:00:00:05     *        br-lan\n"
                 "192.168.1.6      0x1         0x2         aa:00:00:00:00:06     *        br-lan\n"
                 "192.168.1.7      0x1         0x2         aa:00:00:00:00:07     *        br-lan\n"
                 "192.168.1.8      0x1         0x0         00:00:00:00:00:00     *        br-lan\n"
                 "10.9.9.9         0x1         0x2         aa:00:00:00:00:09     *        eth1\n");
        // The lease's address, .60, differs on purpose from the .6 in the ARP table, so the reply
        // shows which of the two is used.
        fx.write("/etc/config/dhcp",
                 "config dhcp 'lan'\n\n"
                 "config host\n\toption mac 'AA:00:00:00:00:06'\n\toption ip '192.168.1.60'\n\toption name 'tv'\n");
        // Limits are keyed by address and blocks by MAC; device 05 has both. No upload value is
        // stored, and the reply then has no such field.
        fx.write("/etc/config/eqos", "config device\n\toption ip '192.168.1.5'\n\toption download '9'\n");
        // A block is a REJECT rule named BL_ plus the MAC without colons. One src_mac is upper
        // case and the other lower case, to check that both are matched.
        fx.write("/etc/config/firewall",
                 "config rule\n\toption name 'BL_AA0000000005'\n\toption target 'REJECT'\n"
                 "\toption src_mac 'AA:00:00:00:00:05'\n\n"
                 "config rule\n\toption name 'BL_AA0000000007'\n\toption target 'REJECT'\n"
                 "\toption src_mac 'aa:00:00:00:00:07'\n");
    }

    // Gives either the reply's JSON or the error's message, so a test can compare one string in
    // both outcomes.
    std::string list() {
        auto got = service::GetListDevices(Context::background(), backend);
        return got ? *platform::json::marshal(*got) : got.error().message();
    }

    testsupport::FixtureTree fx;
    testsupport::FakeExecutor fake;
    service::ServiceBackend backend;
};

TEST_F(DeviceList, RowsJoinWhatEachSourceKnows) {
    EXPECT_EQ(list(),
              // A device with both a limit and a block: the limit's numbers, no network access.
              R"({"result":{"devices":[{"hostname":"phone","intr":"lan","ip":"192.168.1.5","mac":"AA:00:00:00:00:05",)"
              R"("vendor":"VendorA","speedLimit":{"downloadSpeed":9,"enabled":true,"ip":"192.168.1.5",)"
              R"("mac":"AA:00:00:00:00:05"},"staticAssigned":{"assignedIP":"192.168.1.5","assignedMac":)"
              R"("AA:00:00:00:00:05"}},)"
              // The lease's name wins over a hint without a dot; its address is the device's current one.
              R"({"hostname":"tv","intr":"lan","ip":"192.168.1.6","mac":"AA:00:00:00:00:06","vendor":"VendorA",)"
              R"("speedLimit":{"ip":"192.168.1.6","mac":"AA:00:00:00:00:06","networkAccess":true},)"
              R"("staticAssigned":{"assignedIP":"192.168.1.6","assignedMac":"AA:00:00:00:00:06","bindIP":true,)"
              R"("hostname":"tv"}},)"
              // A Wi-Fi station; a block stored with a lower-case MAC still blocks it.
              R"({"hostname":"a.b","intr":"wifi","ip":"192.168.1.7","mac":"AA:00:00:00:00:07","vendor":"VendorA",)"
              R"("speedLimit":{"enabled":true,"ip":"192.168.1.7","mac":"AA:00:00:00:00:07"},)"
              R"("staticAssigned":{"assignedIP":"192.168.1.7","assignedMac":"AA:00:00:00:00:07"}}],)"
              R"("dhcpTags":[{"autoCreated":true,"dhcpOption":["3,192.168.1.1","6,192.168.1.1"],)"
              R"("gateway":"192.168.1.1","tagName":"t_auto_c0a80101","tagTitle":"default"},)"
              R"({"autoCreated":true,"dhcpOption":["3,192.168.1.254","6,192.168.1.254"],"gateway":"192.168.1.254",)"
              R"("tagName":"t_auto_c0a801fe","tagTitle":"parent"}]}})");
}

TEST_F(DeviceList, MissingSourcesLeaveOutTheirFields) {
    testsupport::FakeExecutor quiet;  // installed over the fixture's: no hints or stations this time
    // This status has no route, so there is no upstream gateway and the reply below has no
    // `parent` tag.
    quiet.onArgs(kLanStatusCall, Reply{R"({"ipv4-address":[{"address":"192.168.1.1","mask":24}]})"});
    quiet.on([](const platform::exec::Command& c) { return c.argv.size() > 3 && c.argv[3] == "lan"; },
             Reply{"br-lan\n"});
    // Without hints the device has no hostname: it has no lease either, which would be the other
    // source of a name.
    quiet.onArgs(kHintsCall, Reply{"", "Command failed: Not found", 4});
    // With no station list the row falls back to intr `lan`.
    quiet.on([](const platform::exec::Command& c) { return c.argv.size() > 4 && c.argv[4] == "assoclist"; },
             Reply{"", "Command failed: Not found", 4});
    // The limit is still on disk, so its absence from the reply is due to the missing firewall
    // file and not to an empty eqos.
    fx.write("/etc/config/eqos", "config device\n\toption ip '192.168.1.5'\n\toption download '9'\n");
    std::filesystem::remove(fx.path("/etc/config/firewall"));  // limits unreadable: rows keep their own
    // Only device 05 is a neighbour now. The lease for 06 is still in the dhcp file but gets no
    // row: rows come from the ARP table, and the other sources only add to them.
    fx.write("/proc/net/arp",
             "IP address       HW type     Flags       HW address            Mask     Device\n"
             "192.168.1.5      0x1         0x2         aa:00:00:00:00:05     *        br-lan\n");
    // The vendor remains because it comes from a file, and the row's own default grants network
    // access without a speed.
    EXPECT_EQ(list(),
              R"({"result":{"devices":[{"intr":"lan","ip":"192.168.1.5","mac":"AA:00:00:00:00:05",)"
              R"("vendor":"VendorA","speedLimit":{"ip":"192.168.1.5","mac":"AA:00:00:00:00:05",)"
              R"("networkAccess":true},"staticAssigned":{"assignedIP":"192.168.1.5","assignedMac":)"
              R"("AA:00:00:00:00:05"}}],"dhcpTags":[{"autoCreated":true,"dhcpOption":["3,192.168.1.1",)"
              R"("6,192.168.1.1"],"gateway":"192.168.1.1","tagName":"t_auto_c0a80101","tagTitle":"default"}]}})");
}

// Unlike the sources above, these two cannot be left out: one tells which network is the LAN, and
// the other lists its devices.
TEST_F(DeviceList, LanStateAndArpTableAreNeeded) {
    {
        // The block limits the failing executor to this one check.
        testsupport::FakeExecutor down;
        down.onArgs(kLanStatusCall, Reply{"", "Command failed: Not found", 4});
        // The error carries the exit status and not the text the command printed.
        EXPECT_EQ(list(), "exit status 4");
    }
    std::filesystem::remove(fx.path("/proc/net/arp"));
    // Only the system's wording is looked for, so the rest of the message is free to change.
    EXPECT_NE(list().find("no such file or directory"), std::string::npos) << list();
}

}  // namespace
