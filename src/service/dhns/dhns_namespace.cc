// The controller's side tasks and the namespace: the probe with its watcher, the LAN address
// check, the namespace with its veth pair, the namespace process and dheth1's rescue address.
#include <fmt/format.h>

#include <filesystem>

#include "dhns/dhns_server.h"
#include "dhns/static_ip.h"
#include "platform/sysroot.h"
#include "service/core/startup.h"
#include "service/dhns/dhns_conflict.h"
#include "service/dhns/dhns_controller.h"
#include "service/dhns/dhns_probe.h"
#include "utils/batch.h"
#include "utils/ipv4.h"

namespace service {
namespace {

using namespace std::chrono_literals;

// A probe that found no lease by then raises an interface change, and so a new pass.
constexpr auto kLeaseWait = 15s;
// checkLanAddress looks after 3 s and again after 5 s, and raises lan at 7 s if neither look found
// an address.
constexpr auto kLanFirstLook = 3s;
constexpr auto kLanLookGap = 2s;
constexpr int kLanLooks = 2;
constexpr auto kAliveGap = 1s;
// startDhns checks at about 0, 1 and 2 s after the launch and gives up after a third wait, at
// about 3 s.
constexpr int kAliveChecks = 3;
constexpr int kScriptLimitSeconds = 5;

}  // namespace

// The two lambdas hold `server` by reference, so it must outlive the controller that gets these
// ports.
ControllerPorts routerPorts(dhns::DhnsServer& server) {
    return {
        .clock = systemDhnsClock(),
        .networkOK = dhns::isNetworkOK,
        .interfaceIpv4 = utils::GetInterfaceIpv4,
        .alive = [&server](const platform::Context& ctx) { return server.alive(ctx); },
        .setupNetwork = [&server](const platform::Context& ctx,
                                  const dhns::DhnsStatic& request) { return server.setupNetwork(ctx, request); },
    };
}

// Keeps to one probe at a time: a pid file whose process is still udhcpc ends the call, and a
// stale one is removed before a new start.
void DhnsController::startUdhcpc(const std::string& device) {
    if (int64_t pid = probePid(); pid > 0) {
        if (probeRunning(pid)) return;
        removeProbePidFile();
    }
    // `got` is derived from the controller's context, so the watcher wakes on a lease and also
    // when the controller ends.
    auto [got, wake] = platform::withCancel(stop_.first);
    // The watcher is in place before the probe is launched, so even a quick lease finds it.
    if (events_.installWatcher(wake))
        tasks_.spawn([this, got, wake] { watch(got, wake); });
    else
        wake();  // a watcher waits already

    run(udhcpcLine(device), 10);
}

// Waits for the lease that leaseEvent announces through the wake-up. On a lease there is nothing
// more to do here, as leaseEvent has raised its own event.
void DhnsController::watch(const platform::Context& got, const platform::CancelFunc& release) {
    bool timedOut = ports_.clock->sleep(got, kLeaseWait);
    // Its registration with the controller's life goes with it.
    release();
    // The controller's end wakes `got` as well; without this test it would be logged as a lease.
    if (stop_.first.done()) return;
    if (!timedOut) {
        log().Debugln("got dhcp event");
        return;
    }
    log().Debugln("dhcp event timeout");
    // The slot is emptied before the event is raised, so that the pass it causes can install a
    // watcher of its own.
    events_.dropWatcher();
    events_.sentIfaceEvent();
}

// Runs as a task of its own, so its waits do not hold up the passes. An address found at either
// look ends it.
void DhnsController::checkLanAddress(const std::string& device) {
    if (!ports_.clock->sleep(stop_.first, kLanFirstLook)) return;
    for (int look = 0; look < kLanLooks; ++look) {
        if (ports_.interfaceIpv4(device)) return;
        log().Debugln("lan have not IP");
        if (!ports_.clock->sleep(stop_.first, kLanLookGap)) return;
    }
    run("ifup lan", 0);
}

void stopNamespaceProcess(const platform::Context& ctx) {
    (void)utils::BatchRun(ctx, {"killall startdhns", "ip netns exec dhns ip addr flush dev dheth1"},
                          kScriptLimitSeconds);
}

// Makes sure the namespace process answers before an address is sent to it. If it does not, the
// namespace is prepared, a leftover process is killed and a new one is started in the background
// with `&`.
bool DhnsController::startDhns() {
    if (ports_.alive(stop_.first)) return true;
    // Not fatal: the launch is tried all the same, and the liveness checks decide the answer.
    if (auto err = createDhnsInterface(stop_.first)) log().Debugln("create dhns interface err=", err.message());
    (void)utils::BatchRun(stop_.first,
                          {"ip netns exec dhns killall startdhns", "ip netns exec dhns /usr/sbin/startdhns dhns &"}, 0);
    for (int check = 0; check < kAliveChecks; ++check) {
        if (ports_.alive(stop_.first)) return true;
        if (!ports_.clock->sleep(stop_.first, kAliveGap)) return false;
    }
    return false;
}

// Gives dheth1 a rescue address outside `lan`, with the LAN's mask and no gateway.
void DhnsController::setupStaticIPInOtherNS(const platform::net::IPNet& lan) {
    std::string address = rescueAddress({lan});
    if (address.empty()) {
        stopNamespaceProcess(stop_.first);
        return;
    }
    if (!startDhns()) return;
    (void)ports_.setupNetwork(stop_.first, dhns::DhnsStatic{address, lan.mask.string(), "", false});
}

platform::Error createDhnsInterface(const platform::Context& ctx) {
    std::error_code ignored;
    // dheth0 is the end to look for, since dheth1 is moved into the namespace and no longer shows
    // among the router's own devices.
    if (!std::filesystem::exists(platform::sysPath("/sys/class/net/dheth0"), ignored)) {
        // The order matters: the namespace and the pair must exist before dheth1 can be moved. The
        // echo comes last, so "OK" in the output shows that the batch got that far.
        auto [out, err] = utils::BatchOutput(ctx,
                                             {"ip netns add dhns", "ip link add dheth0 type veth peer name dheth1",
                                              "ip link set dheth1 netns dhns", "ip link set dheth0 up", "echo OK"},
                                             kScriptLimitSeconds);
        if (err) return err;
        if (out.find("OK") == std::string::npos) return platform::Error("unknown error");
    }
    auto [ports, err] = utils::BatchOutput(ctx, {"uci get network.@device[0].ports"}, kScriptLimitSeconds);
    if (err) return err;
    // `uci add_list` does not look for duplicates, so without this test each call would add dheth0
    // again and reload the network.
    if (ports.find("dheth0") == std::string::npos) {
        (void)utils::BatchRun(
            ctx, {"uci add_list network.@device[0].ports=dheth0", "uci commit network", "/etc/init.d/network reload"},
            10);
    }
    return {};
}

}  // namespace service
