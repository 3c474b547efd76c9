// The controller's passes: the four branches of an interface change, the lease, the namespace
// process's restart, the probe with its watcher and the LAN address check, all on a clock the
// test moves, with commands through the recording executor.
#include "service/dhns/dhns_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "controller_rig.h"

namespace {

using namespace dhnstest;
using Strings = std::vector<std::string>;
using Requests = std::vector<dhns::DhnsStatic>;

// The gateway is what makes this static LAN count as a client of another router; kLan has none and
// is treated as the serving side.
const std::string kLanWithGateway =
    staticSection("lan", "br-lan", "\toption ipaddr '192.168.1.1/24'\n\toption gateway '192.168.1.254'\n");

struct Address {
    const char* device;
    const char* ip;
    const char* mask;
};

// Each case builds a rig, sets the network text, the interfaces that are up and the device
// addresses, raises one interface change and lets the pass end. The scripts are compared as a
// complete ordered list, so an extra command fails the case as surely as a missing one.
TEST(DhnsController, InterfaceChange) {
    struct Case {
        const char* name;
        std::string network;
        Strings up;
        bool online;
        bool dhcpOff;  // dhcp.lan.ignore "1"
        std::vector<Address> addresses;
        Strings scripts;
        Requests requests;
    };
    // The gateway is empty and the network check off: the address serves to reach the router from
    // the LAN side, not to get online.
    const dhns::DhnsStatic rescue{"192.168.100.1", "255.255.255.0", "", false};
    const Case cases[] = {
        {"wan up, no dhcp service on the lan: dheth1 gets a rescue address",
         kLan + kWan,
         {"lan", "wan"},
         false,
         true,
         {},
         {"uci -q get dhcp.lan.ignore"},
         {rescue}},
        {"wan up, the lan served by the router: the namespace process goes",
         kLan + kWan,
         {"lan", "wan"},
         false,
         false,
         {},
         {"uci -q get dhcp.lan.ignore", kStopNamespace},
         {}},
        {"wan clashes with the lan: the lan moves",
         kLan + staticSection("wan", "eth1", "\toption ipaddr '192.168.1.20/24'\n"),
         {"lan", "wan"},
         false,
         false,
         {},
         {uciBatch({"set network.lan.ipaddr='192.168.100.1'", "commit network"}), kStopNamespace},
         {}},
        {"a clash keeps the lan's prefix form",
         staticSection("lan", "br-lan", "\toption ipaddr '192.168.1.1/24'\n") +
             staticSection("wan", "eth1", "\toption ipaddr '192.168.1.20/24'\n"),
         {"lan", "wan"},
         false,
         false,
         {},
         {uciBatch({"set network.lan.ipaddr='192.168.100.1/24'", "commit network"}), kStopNamespace},
         {}},
        {"a clash with no free rescue address leaves the lan",
         kLan + staticSection("wan", "eth1", "\toption ipaddr '192.168.0.2/16'\n"),
         {"lan", "wan"},
         false,
         false,
         {},
         {kStopNamespace},
         {}},
        {"wan up, the lan a client on a network holding both rescue addresses",
         dhcpSection("lan", "br-lan") + kWan,
         {"lan", "wan"},
         false,
         false,
         {{"br-lan", "192.168.5.5", "255.255.0.0"}},
         {kStopNamespace},
         {}},
        {"wan up with planb up and the lan down",
         kLan + kWan + kPlanb,
         {"planb", "wan"},
         false,
         true,
         {{"br-lan", "192.168.1.1", "255.255.255.0"}},
         {"ifdown planb", "uci -q get dhcp.lan.ignore", "ifup lan"},
         {rescue}},
        {"the lan a client, planb up",
         kLanWithGateway + kPlanb,
         {"lan", "planb"},
         false,
         false,
         {{"br-lan", "192.168.1.1", "255.255.255.0"}},
         {"ifdown planb && ifup lan"},
         {rescue}},
        {"the lan a client and down", kLanWithGateway, {}, false, false, {}, {"ifup lan"}, {rescue}},
        {"online", kLan, {"lan"}, true, false, {}, {}, {}},
        {"online through planb",
         kLan + kPlanb,
         {"lan", "planb"},
         false,
         false,
         {{"br-lan", "192.168.1.1", "255.255.255.0"}},
         {},
         {}},
        {"offline with the lan down: the probe starts", kLan, {}, false, false, {}, {"ifup lan", kProbe}, {}},
        {"a pppoe wan is not seen",
         kLan + "config interface 'wan'\n\toption device 'eth1'\n\toption proto 'pppoe'\n",
         {"lan", "wan"},
         false,
         false,
         {},
         {kProbe},
         {}},
        {"no lan", kWan, {"wan"}, false, false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.network(c.network);
        // Interfaces left out here are reported down by the rule that openRules adds.
        for (const auto& sec : c.up) rig.up(sec);
        // Has to precede raiseIface, whose own rule for this script answers with status 1, as for
        // an option that is not set.
        if (c.dhcpOff) rig.fake_.onScript("uci -q get dhcp.lan.ignore", {"1\n"});
        for (const auto& a : c.addresses) rig.address(a.device, a.ip, a.mask);
        // Set before the event, because the pass reads it from the controller's task.
        rig.online_ = c.online;
        rig.raiseIface();
        rig.runController();
        // The ubus questions are started as plain argument lists and do not appear among the
        // scripts; asked() shows those.
        EXPECT_EQ(rig.scripts(), c.scripts);
        EXPECT_EQ(rig.requests(), c.requests);
    }
}

// Here the event is a lease found by the probe. The outcome depends on whether its network
// overlaps the LAN's, whether the namespace process takes the address, and whether the router is
// online afterwards.
TEST(DhnsController, Lease) {
    struct Case {
        const char* name;
        std::string network;
        Strings up;
        models::DhcpInfo lease;
        bool onlineOnceAddressed;
        bool addressTaken;
        Strings scripts;
        bool requested;
    };
    const models::DhcpInfo beside{"10.0.0.50", "10.0.0.1", "255.255.255.0", "10.0.0.1"};
    // With auto=0 the network reload does not raise planb by itself, which is why the expected
    // scripts go on with an explicit ifup.
    const auto planbLines =
        uciBatch({"set network.planb=interface", "set network.planb.proto=dhcp", "set network.planb.device='br-lan'",
                  "set network.planb.auto=0", "commit network"});
    const Case cases[] = {
        {"still offline, no planb: planb is made and raised",
         kLan,
         {"lan"},
         beside,
         false,
         true,
         {planbLines, "ifup planb", kStopNamespace},
         true},
        {"still offline, planb down",
         kLan + kPlanb,
         {"lan"},
         beside,
         false,
         true,
         {"ifup planb", kStopNamespace},
         true},
        {"still offline, planb up", kLan + kPlanb, {"lan", "planb"}, beside, false, true, {kStopNamespace}, true},
        {"online through the lease", kLan, {"lan"}, beside, true, true, {}, true},
        {"the namespace process refuses the address", kLan, {"lan"}, beside, false, false, {}, true},
        {"inside the lan's network, planb up",
         kLan + kPlanb,
         {"lan", "planb"},
         {"192.168.1.50", "192.168.1.1", "255.255.255.0", ""},
         false,
         true,
         {"ifdown planb && ifup lan"},
         false},
        {"inside the lan's network, planb down",
         kLan + kPlanb,
         {"lan"},
         {"192.168.1.50", "192.168.1.1", "255.255.255.0", ""},
         false,
         true,
         {},
         false},
        {"the lan inside the lease's network",
         kLan,
         {"lan"},
         {"192.168.0.9", "192.168.0.1", "255.255.0.0", ""},
         false,
         true,
         {},
         false},
        {"an address that does not parse",
         kLan,
         {"lan"},
         {"10.0.0.x", "10.0.0.1", "255.255.255.0", ""},
         false,
         true,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.network(c.network);
        for (const auto& sec : c.up) rig.up(sec);
        // The LAN's address comes from the device here, and it is what the lease is compared with.
        rig.address("br-lan", "192.168.1.1", "255.255.255.0");
        rig.onlineOnceAddressed_ = c.onlineOnceAddressed;
        rig.setupAnswer_ = c.addressTaken;
        rig.raiseLease(c.lease);
        rig.runController();
        EXPECT_EQ(rig.scripts(), c.scripts);
        Requests expected;
        // The order changes on the way: the lease lists address, gateway, mask, and the request
        // takes address, mask, gateway.
        if (c.requested) expected.push_back({c.lease.Ip, c.lease.Subnet, c.lease.Gateway, false});
        EXPECT_EQ(rig.requests(), expected);
        // Handled through to the Internet test, the probe is stopped and its lease forgotten.
        bool stopped = c.requested && c.addressTaken;
        // The lease stays in the state when the pass stops early. In the refused case requested is
        // true but addressTaken is false, so stopped is false and lastDhcp must still have a
        // value.
        EXPECT_EQ(rig.events_.state().lastDhcp.has_value(), !stopped);
    }
}

// A lease while the router is online, with no interface change pending, is dropped unread.
TEST(DhnsController, LeaseWhileOnline) {
    ControllerRig rig;
    rig.network(kLan);
    rig.online_ = true;
    rig.raiseLease({"10.0.0.50", "10.0.0.1", "255.255.255.0", ""});
    rig.runController();
    // Counts every command, ubus questions included, so the pass must end before it looks at any
    // interface.
    EXPECT_TRUE(rig.fake_.calls().empty());
    EXPECT_EQ(rig.aliveChecks_, 0);
}

// The namespace process lost its control connection (or never ran): the namespace is made
// where missing, the process restarted, and its answer awaited 1 s apart, three times at most.
TEST(DhnsController, NamespaceProcessRestart) {
    // Expected only when the bridge's port list lacks dheth0; the default answer is "eth0", and
    // the cases with made set answer "eth0 dheth0".
    const std::string addPort =
        "uci add_list network.@device[0].ports=dheth0\nuci commit network\n/etc/init.d/network reload\n";
    struct Case {
        const char* name;
        std::deque<bool> alive;
        bool made;                                 // dheth0 and its bridge port exist
        std::optional<testsupport::Reply> making;  // the namespace script's answer, when not "OK"
        Strings scripts;
        // Every wait asked of the clock, beginning with the controller's own 3 s before its first
        // pass.
        std::vector<std::chrono::milliseconds> waits;
        bool addressed;
    };
    // In "answers after a restart" the first false triggers the restart, the second is the answer
    // right after it, and the third question, 1 s later, gets true: waits of 3 s and 1 s. In
    // "never answers" one question precedes the restart and three follow, each followed by a 1 s
    // wait. Its list holds exactly four answers, so a fifth question would get true.
    const Case cases[] = {
        {"answers at once", {true}, false, {}, {"uci -q get dhcp.lan.ignore"}, {3s}, true},
        {"answers after a restart",
         {false, false, true},
         false,
         {},
         {"uci -q get dhcp.lan.ignore", kMakeNamespace, "uci get network.@device[0].ports", addPort, kStartNamespace},
         {3s, 1s},
         true},
        // The namespace's script failing, or not saying it got through, is only logged.
        {"restarted after the namespace could not be made",
         {false, true},
         false,
         testsupport::Reply{"Cannot create namespace\n"},
         {"uci -q get dhcp.lan.ignore", kMakeNamespace, kStartNamespace},
         {3s},
         true},
        {"restarted after the namespace's script timed out",
         {false, true},
         false,
         testsupport::Reply{.status = 124},
         {"uci -q get dhcp.lan.ignore", kMakeNamespace, kStartNamespace},
         {3s},
         true},
        {"restarted in a namespace that stands",
         {false, true},
         true,
         {},
         {"uci -q get dhcp.lan.ignore", "uci get network.@device[0].ports", kStartNamespace},
         {3s},
         true},
        {"never answers",
         {false, false, false, false},
         true,
         {},
         {"uci -q get dhcp.lan.ignore", "uci get network.@device[0].ports", kStartNamespace},
         {3s, 1s, 1s, 1s},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.network(kLan + kWan);
        rig.up("lan");
        rig.up("wan");
        rig.fake_.onScript("uci -q get dhcp.lan.ignore", {"1\n"});
        if (c.made) {
            // The sysfs entry is what tells the controller that dheth0 exists, so the script that
            // makes the namespace is skipped.
            rig.tree_.write("/sys/class/net/dheth0/ifindex", "7\n");
            rig.fake_.onScript("uci get network.@device[0].ports", {"eth0 dheth0\n"});
        }
        // Registered before raiseIface so that it wins over the OK answer from openRules. In both
        // cases that use it, the bridge's port list is not asked for afterwards.
        if (c.making) rig.fake_.onScript(kMakeNamespace, *c.making);
        rig.alive_ = c.alive;
        rig.raiseIface();
        ASSERT_TRUE(rig.clock_->pass(3s));
        // Begins at 1 because the 3 s wait has just been passed; each further step needs the
        // controller to be waiting again.
        for (size_t i = 1; i < c.waits.size(); ++i) ASSERT_TRUE(rig.clock_->pass(1s));
        rig.awaitIdle();
        EXPECT_EQ(rig.scripts(), c.scripts);
        EXPECT_EQ(rig.clock_->requested(), c.waits);
        // Without an answer from the process the pass gives up before asking for an address.
        EXPECT_EQ(rig.requests().size(), c.addressed ? 1u : 0u);
    }
}

// A probe that finds nothing within 15 s raises an interface change, whose pass starts it
// again; a lease reported in time wakes the watcher instead.
TEST(DhnsController, ProbeWatcher) {
    // Offline, with the LAN up and no WAN or planb configured, the pass has nothing left but to
    // start the probe.
    ControllerRig rig;
    rig.network(kLan);
    rig.up("lan");
    rig.raiseIface();
    rig.runController();
    EXPECT_EQ(rig.scripts(), Strings{kProbe});
    // Set while a watcher waits for the probe's result.
    EXPECT_TRUE(rig.events_.state().dhcpGot);

    // Ends the watcher's wait. It raises the interface change itself, so the test only has to let
    // the controller's next 3 s pass.
    ASSERT_TRUE(rig.clock_->pass(15s));
    rig.runController();
    EXPECT_EQ(rig.scripts(), (Strings{kProbe, kProbe}));
    // The new watcher's task may start waiting after the controller has ended.
    ASSERT_TRUE(rig.clock_->pending(15s));
    using std::chrono::milliseconds;
    // Controller, watcher, controller, watcher: the second pass brought its own watcher.
    EXPECT_EQ(rig.clock_->requested(), (std::vector<milliseconds>{3s, 15s, 3s, 15s}));

    // In time: the watcher ends without an event, and the lease's pass runs alone.
    rig.onlineOnceAddressed_ = true;
    rig.raiseLease({"10.0.0.50", "10.0.0.1", "255.255.255.0", ""});
    // Cleared by the event itself, before the controller has run its pass.
    EXPECT_FALSE(rig.events_.state().dhcpGot);
    rig.runController();
    EXPECT_EQ(rig.requests().size(), 1u);
    // Just one more 3 s wait. A woken watcher that still raised an event, or a new probe, would
    // add further entries.
    EXPECT_EQ(rig.clock_->requested(), (std::vector<milliseconds>{3s, 15s, 3s, 15s, 3s}));
    // The lease brings the router online, so neither planb nor another probe is needed.
    EXPECT_EQ(rig.scripts(), (Strings{kProbe, kProbe}));
}

// The PID file names the probe only while that process is a udhcpc: then no second probe
// starts, and stopping kills it. Any other process of that number is left alone.
TEST(DhnsController, ProbePidFile) {
    // The test's own number is simply a handy one; the process name is read from the fixture tree,
    // and kill is recorded by the executor, not carried out.
    const std::string self = std::to_string(::getpid());
    struct Case {
        const char* name;
        std::string pid;
        const char* comm;  // the process's name, or none
        bool online;
        Strings scripts;
        bool fileKept;
    };
    // The number is accepted with and without a trailing newline. A file naming some other
    // process, or none, is removed before a new probe starts; it is gone afterwards because the
    // recorded udhcpc command writes no file. Text that is not a number gives nothing to check, so
    // the file is left in place.
    const Case cases[] = {
        {"a running probe is not started again", self, "udhcpc\n", false, {}, true},
        {"another process of that number", self, "tarnvale\n", false, {kProbe}, false},
        {"no such process", "999999999", nullptr, false, {kProbe}, false},
        {"a running probe is stopped", self + "\n", "udhcpc\n", true, {"kill " + self}, false},
        {"another process is never killed", self + "\n", "bash\n", true, {}, false},
        {"a file without a number stays", "x\n", nullptr, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.network(kLan);
        rig.up("lan");
        // Picks the branch: offline the pass wants a probe running, online it stops one.
        rig.online_ = c.online;
        rig.tree_.write("/tmp/run/udhns.pid", c.pid);
        // Without this file the number counts as belonging to no process.
        if (c.comm) rig.tree_.write("/proc/" + self + "/comm", c.comm);
        rig.raiseIface();
        rig.runController();
        EXPECT_EQ(rig.scripts(), c.scripts);
        EXPECT_EQ(std::filesystem::exists(rig.tree_.path("/tmp/run/udhns.pid")), c.fileKept);
        // A watcher waits only beside a probe this pass started.
        EXPECT_EQ(bool(rig.events_.state().dhcpGot), !c.scripts.empty() && c.scripts.back() == kProbe);
    }
}

// After a client LAN's pass, the LAN device is looked at 3 s and 5 s later; without an
// address both times, the LAN is raised again 7 s after the pass.
TEST(DhnsController, LanAddressCheck) {
    using std::chrono::milliseconds;
    // Both runs share the first look, which finds nothing; they part before the second.
    for (bool addressed : {false, true}) {
        SCOPED_TRACE(addressed ? "the address comes by the second look" : "no address");
        ControllerRig rig;
        rig.network(kLanWithGateway);
        rig.up("lan");
        rig.raiseIface();
        rig.runController();
        // The LAN is up and there is no planb, so the pass itself runs no script. Anything seen
        // later comes from the check.
        EXPECT_EQ(rig.scripts(), Strings{});
        ASSERT_TRUE(rig.clock_->pass(3s));
        // The first look found none.
        ASSERT_TRUE(rig.clock_->pending(2s));
        // Given between the two looks, while the check is waiting its remaining 2 s.
        if (addressed) rig.address("br-lan", "192.168.1.1", "255.255.255.0");
        ASSERT_TRUE(rig.clock_->pass(2s));
        if (!addressed) {
            // The last 2 s come before the ifup and are waited only when the second look found
            // nothing either.
            ASSERT_TRUE(rig.clock_->pass(2s));
        }
        rig.awaitScripts(addressed ? 0 : 1);
        // Read before the reset, so that it shows the time at which the check had finished its
        // waits.
        auto now = rig.clock_->now();
        rig.controller_.reset();  // waits for the check
        EXPECT_EQ(rig.scripts(), addressed ? Strings{} : Strings{"ifup lan"});
        // The pass ends at 3 s and the looks come at 6 s and 8 s. With an address the clock stops
        // there; without one it goes on to 10 s, which is 7 s after the pass.
        EXPECT_EQ(now, addressed ? 8s : 10s);
        EXPECT_EQ(rig.clock_->requested(),
                  addressed ? (std::vector<milliseconds>{3s, 3s, 2s}) : (std::vector<milliseconds>{3s, 3s, 2s, 2s}));
    }
}

// A notice that arrives during a pass is worked off by the next pass of the same task.
TEST(DhnsController, NoticeDuringAPass) {
    ControllerRig rig;
    rig.network(kLan + kWan);
    rig.up("lan");
    rig.up("wan");
    rig.fake_.onScript("uci -q get dhcp.lan.ignore", {"1\n"});
    // Limits the hook to one notice. Raising one in every pass would keep the controller's task
    // from ending.
    int notices = 1;
    rig.duringAlive_ = [&] {
        if (notices-- > 0) rig.events_.sentIfaceEvent();
    };
    rig.raiseIface();
    rig.runController();
    // Two complete passes: the second asks ubus afresh instead of reusing the first one's answers.
    EXPECT_EQ(rig.asked(), (Strings{"lan", "wan", "lan", "wan"}));
    EXPECT_EQ(rig.requests().size(), 2u);
    // The 3 s wait belongs to the start of the task, not to each pass, so the second pass adds
    // none.
    EXPECT_EQ(rig.clock_->requested(), std::vector<std::chrono::milliseconds>{3s});
}

}  // namespace
