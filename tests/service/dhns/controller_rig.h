// The controller against a fixture tree, the recording executor and a hand-moved clock: the
// network package, ubus's interface states, the Internet test, the device addresses and the
// namespace process's answers are what each test says.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "manual_clock.h"
#include "service/dhns/dhns_controller.h"
#include "support/eventually.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace dhnstest {

using namespace std::chrono_literals;

// Address and mask are both brought to IPv4's 4-byte form, so they have the same length.
inline platform::net::IPNet ipnet(const char* ip, const char* mask) {
    return {platform::net::parseIP(ip).to4(), platform::net::parseIP(mask).to4()};
}

// Interface sections of package network.
inline std::string staticSection(const std::string& name, const std::string& device, const std::string& options) {
    // The options are appended as they are, so each one brings its own tab and newline.
    return "config interface '" + name + "'\n\toption device '" + device + "'\n\toption proto 'static'\n" + options;
}
inline std::string dhcpSection(const std::string& name, const std::string& device) {
    return "config interface '" + name + "'\n\toption device '" + device + "'\n\toption proto 'dhcp'\n";
}
// The LAN states its mask as a separate option and the WAN below uses the prefix form, so both
// spellings get read.
inline const std::string kLan =
    staticSection("lan", "br-lan", "\toption ipaddr '192.168.1.1'\n\toption netmask '255.255.255.0'\n");
inline const std::string kWan = staticSection("wan", "eth1", "\toption ipaddr '10.0.0.2/24'\n");
// Shares br-lan with the LAN, so an address on that device may belong to either interface.
inline const std::string kPlanb = dhcpSection("planb", "br-lan");

// This and the following scripts are compared as whole strings with what the executor recorded, so
// spaces and newlines count.
inline const std::string kStopNamespace = "killall startdhns\nip netns exec dhns ip addr flush dev dheth1\n";
inline const std::string kStartNamespace =
    "ip netns exec dhns killall startdhns\nip netns exec dhns /usr/sbin/startdhns dhns &\n";
// The closing echo is how the script says that it got through; openRules answers it with OK.
inline const std::string kMakeNamespace =
    "ip netns add dhns\nip link add dheth0 type veth peer name dheth1\nip link set dheth1 netns dhns\n"
    "ip link set dheth0 up\necho OK\n";
inline const std::string kProbe =
    "udhcpc -t 0 -x hostname:dhns -x lease:120 -s \"/usr/libexec/tarnvale/dhcpvalid.sh\" -i 'br-lan' -p "
    "/tmp/run/udhns.pid";

// One entry "commit network" gives the batch line, that entry, EOF, the network reload and an
// empty line.
inline std::string uciBatch(const std::vector<std::string>& lines) {
    std::string text = "uci -q batch <<-'EOF' > /dev/null\n";
    for (const auto& l : lines) text += l + "\n";
    return text + "EOF\n/etc/init.d/network reload\n\n";
}

class ControllerRig {
public:
    // The ports capture this, and the controller is built from events_, so both need the members
    // declared before controller_. The start hook is set last, once there is a controller to
    // start.
    ControllerRig() {
        controller_ = std::make_unique<service::DhnsController>(events_, ports());
        events_.startController = [this] { controller_->start(); };
    }
    // The controller's tasks end first: their waits and commands end with it.
    ~ControllerRig() { controller_.reset(); }

    service::ControllerPorts ports() {
        return {
            .clock = clock_,
            .networkOK = [this] { return online_.load(); },
            .interfaceIpv4 = [this](const std::string& device) -> platform::Result<platform::net::IPNet> {
                // The controller's tasks call these functions while the test may be changing
                // addresses, hence the lock.
                std::lock_guard lock(mu_);
                auto it = addresses_.find(device);
                if (it == addresses_.end()) return platform::fail("not found");
                return it->second;
            },
            .alive =
                [this](const platform::Context&) {
                    // Runs before mu_ is taken: the mutex is not recursive, so a hook that used a
                    // locking method of the rig would otherwise deadlock.
                    if (duringAlive_) duringAlive_();
                    std::lock_guard lock(mu_);
                    ++aliveChecks_;
                    if (alive_.empty()) return true;
                    bool answer = alive_.front();
                    alive_.pop_front();
                    return answer;
                },
            .setupNetwork =
                [this](const platform::Context&, const dhns::DhnsStatic& r) {
                    std::lock_guard lock(mu_);
                    // Recorded before the answer is chosen, so a refused request shows up in
                    // requests() too.
                    requests_.push_back(r);
                    if (setupAnswer_ && onlineOnceAddressed_) online_ = true;
                    return setupAnswer_;
                },
        };
    }

    void network(const std::string& text) { tree_.write("/etc/config/network", text); }
    // ubus reports `sec` up.
    void up(const std::string& sec) {
        // Must be called before the first event: openRules later adds a rule that answers every
        // other ubus call with "up" false, and the earlier rule wins.
        fake_.onArgs({"ubus", "-S", "call", "network.interface", "status", R"({"interface":")" + sec + R"("})"},
                     {R"({"up":true,"device":"x"})"});
    }
    void address(const std::string& device, const char* ip, const char* mask) {
        std::lock_guard lock(mu_);
        addresses_[device] = ipnet(ip, mask);
    }
    // What the rules of each test leave open: interfaces down, no dhcp.lan.ignore, a bridge
    // without dheth0, every other command succeeds.
    void openRules() {
        // Runs once for each rig, however many events a test raises.
        if (std::exchange(rulesOpen_, true)) return;
        fake_.on([](const auto& c) { return !c.argv.empty() && c.argv[0] == "ubus"; }, {R"({"up":false})"});
        fake_.onScript("uci -q get dhcp.lan.ignore", {.status = 1});
        fake_.onScript("uci get network.@device[0].ports", {"eth0\n"});
        fake_.onScript(kMakeNamespace, {"OK\n"});
        // Matches everything, so it has to be the last rule; one added after it would not be
        // reached.
        fake_.on([](const auto&) { return true; }, {});
    }

    void raiseIface() {
        // The rules must stand before the event, because the event starts the controller's task.
        openRules();
        events_.sentIfaceEvent();
    }
    void raiseLease(models::DhcpInfo lease) {
        openRules();
        events_.leaseEvent(std::move(lease));
    }
    // Lets the controller's first 3 s pass and waits until it has ended.
    void runController() {
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(clock_->pass(3s)) << "the controller did not start";
        awaitIdle();
    }
    void awaitIdle() {
        ASSERT_TRUE(testsupport::eventually([&] { return !events_.state().dhnsRunning; }))
            << "the controller did not end";
    }
    // Waits until `n` scripts have run.
    void awaitScripts(size_t n) {
        // The result is dropped, so a timeout shows in the caller's comparison of the scripts.
        testsupport::eventually([&] { return scripts().size() >= n; });
    }
    std::vector<std::string> scripts() const { return fake_.scripts(); }
    std::vector<dhns::DhnsStatic> requests() {
        std::lock_guard lock(mu_);
        return requests_;
    }
    // The interfaces whose state ubus was asked, in order.
    std::vector<std::string> asked() const {
        std::vector<std::string> out;
        for (const auto& c : fake_.calls())
            if (c.argv.size() == 6 && c.argv[0] == "ubus") {
                const std::string& message = c.argv[5];  // {"interface":"NAME"}
                // For {"interface":"lan"} the colon is at 12, so start is 14; the last quote is at
                // 17, which leaves 3 characters, lan.
                size_t start = message.find(":\"") + 2;
                out.push_back(message.substr(start, message.rfind('"') - start));
            }
        return out;
    }

    testsupport::FixtureTree tree_;
    testsupport::FakeExecutor fake_;
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::atomic<bool> online_{false};
    // Guards addresses_, alive_, aliveChecks_ and requests_ in the ports. Tests fill alive_
    // without it, so that has to happen before an event is raised.
    std::mutex mu_;
    std::map<std::string, platform::net::IPNet> addresses_;
    std::deque<bool> alive_;  // answers in turn; true once they run out
    int aliveChecks_ = 0;
    // False stands for a namespace process that refuses the address; the router then stays
    // offline.
    bool setupAnswer_ = true;
    bool onlineOnceAddressed_ = false;  // the lease on dheth1 brings the router online
    std::function<void()> duringAlive_;
    std::vector<dhns::DhnsStatic> requests_;
    bool rulesOpen_ = false;
    service::DhnsEvents events_;
    // Declared last, since it uses the members above from its own tasks and has to end before they
    // do.
    std::unique_ptr<service::DhnsController> controller_;
};

}  // namespace dhnstest

namespace dhns {
// Placed in the struct's own namespace so that comparing vectors of requests finds it by
// argument-dependent lookup; the same holds for the printer below.
inline bool operator==(const DhnsStatic& a, const DhnsStatic& b) {
    return a.IP == b.IP && a.Mask == b.Mask && a.Gateway == b.Gateway && a.NetworkCheck == b.NetworkCheck;
}
inline std::ostream& operator<<(std::ostream& os, const DhnsStatic& r) {
    return os << r.IP << "/" << r.Mask << " via " << r.Gateway << (r.NetworkCheck ? " check" : "");
}
}  // namespace dhns
