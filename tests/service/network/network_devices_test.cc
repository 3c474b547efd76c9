/*
 * Runs the LAN neighbour listing against a faked shell command and a fixture ARP table, then
 * compares the whole serialized reply. The device name that the command prints decides which table
 * rows count. If either source fails, its error is the reply.
 */
#include "service/network/network_devices.h"

#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

// With sh -c, the operand after the script text becomes $0, so "lan" reaches the script as an
// argument and is not pasted into it.
const std::vector<std::string> kLanDevice = {
    "sh", "-c",
    R"(. /lib/functions/network.sh; network_is_up "$0" || exit 1 ; network_get_device device "$0" ; echo "$device")",
    "lan"};

const char* kArp =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "192.168.1.20     0x1         0x2         aa:bb:cc:dd:ee:01     *        br-lan\n"
    "192.168.1.21     0x1         0x0         00:00:00:00:00:00     *        br-lan\n"
    "203.0.113.1      0x1         0x2         02:00:00:00:00:09     *        eth1\n"
    "192.168.1.22     0x1         0x2         AA:BB:CC:DD:EE:02     *        xbr-lan\n"
    "192.168.1.23     0x1         0x2         aa:bb:cc:dd:ee:03     *        br-lan\n";

using testsupport::reply;

TEST(NetworkDeviceList, Replies) {
    struct Case {
        const char* name;
        Reply lan;
        const char* arp;  // nullptr: no ARP table
        std::string want;
    };
    const Case cases[] = {
        {"complete entries of the LAN device, MACs in upper case", Reply{"br-lan\n"}, kArp,
         R"({"result":{"devices":[{"ipv4addr":"192.168.1.20","mac":"AA:BB:CC:DD:EE:01"},)"
         R"({"ipv4addr":"192.168.1.23","mac":"AA:BB:CC:DD:EE:03"}]}})"},
        {"a LAN without neighbours", Reply{"br-lan\n"},
         "IP address       HW type     Flags       HW address            Mask     Device\n",
         R"({"result":{"devices":[]}})"},
        {"LAN down", Reply{.status = 1}, kArp, "error: exit status 1"},
        {"no ARP table", Reply{"br-lan\n"}, nullptr, "error: open /proc/net/arp: no such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        if (c.arp) tree.write("/proc/net/arp", c.arp);
        FakeExecutor fake;
        fake.onArgs(kLanDevice, c.lan);
        EXPECT_EQ(reply(service::NetworkDeviceList(platform::Context::background())), c.want);
    }
}

}  // namespace
