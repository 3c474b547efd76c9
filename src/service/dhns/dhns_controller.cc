/*
 * Works off interface changes and leases in passes, on one background task. A pass reloads the
 * network configuration, reads the state of lan, planb and wan, and lets the interface change
 * decide first; a lease is handled after that if the pass goes on. Offline with no uplink, the
 * probe is started, and its lease comes back later as a new event. Commands and waits use the
 * controller's own context, so destroying the controller cuts them short.
 */
#include "service/dhns/dhns_controller.h"

#include <fmt/format.h>

#include "platform/quote.h"
#include "service/core/startup.h"
#include "service/dhns/dhns_conflict.h"
#include "service/dhns/dhns_probe.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

using namespace std::chrono_literals;

// Notices that arrive close together are handled in one pass.
constexpr auto kGatherNotices = 3s;

// The pointer leads into `secs` and is good for as long as that map lives; null means the section
// does not exist.
const NetworkSecInfo* section(const std::map<std::string, NetworkSecInfo>& secs, const std::string& name) {
    auto it = secs.find(name);
    return it == secs.end() ? nullptr : &it->second;
}

}  // namespace

DhnsController::DhnsController(DhnsEvents& events, ControllerPorts ports) : events_(events), ports_(std::move(ports)) {}

// Cancelling is enough here: members are destroyed after this body, and tasks_, declared last,
// goes first and waits for tasks that now see the context ended.
DhnsController::~DhnsController() { stop_.second(); }

void DhnsController::start() {
    tasks_.spawn([this] { dhnsChanging(); });
}

void DhnsController::run(const std::string& line, int limitSeconds) {
    (void)utils::BatchRun(stop_.first, {line}, limitSeconds);
}

void DhnsController::dhnsChanging() {
    // Stopped while gathering: the running mark stays, so nothing new starts while the service ends.
    if (!ports_.clock->sleep(stop_.first, kGatherNotices)) return;
    // An event raised during a pass sets its flag again and is picked up by the next turn of the
    // loop.
    while (auto pass = events_.beginPass()) {
        log().Debugln("ifaceChange=", pass->ifaceChange, "dhcpChange=", pass->dhcpChange);
        runPass(*pass);
        // Leaves without another beginPass, so the running mark stays set here too.
        if (stop_.first.done()) return;
    }
}

void DhnsController::runPass(const DhnsEvents::Pass& pass) {
    if (!pass.ifaceChange && ports_.networkOK()) return;  // a lease while online is not needed
    (void)uci::LoadConfig("network", true);
    auto secs = dhnsGetNetSections(ports_.interfaceIpv4);
    for (const char* name : {"lan", "planb", "wan"}) {
        if (auto it = secs.find(name); it != secs.end()) it->second.up = getIfaceStatus(stop_.first, name);
    }
    // ifaceChanged and handleLease read lan with at(), which throws on a missing key; this return
    // keeps that from happening.
    if (!secs.contains("lan")) {
        log().Debugln("lan is not found");
        return;
    }
    // With both flags set, the lease is reached only when ifaceChanged answers true.
    if (pass.ifaceChange && !ifaceChanged(secs)) return;
    if (pass.dhcpChange && pass.lease) handleLease(*pass.lease, secs);
}

bool DhnsController::ifaceChanged(const Sections& secs) {
    const NetworkSecInfo& lan = secs.at("lan");
    const NetworkSecInfo* planb = section(secs, "planb");
    const NetworkSecInfo* wan = section(secs, "wan");
    bool planbUp = planb && planb->up;
    // Branch A: the WAN is up, so neither the probe nor planb is needed.
    if (wan && wan->up) {
        stopUdhcpc(stop_.first, events_);
        if (planb) run("ifdown planb", 0);
        // The check may itself move the LAN to a rescue address; it then answers false, and dheth1
        // is flushed.
        if (lanIsClient(lan) || dhnsConflictWanAndLan(stop_.first, *wan, lan))
            setupStaticIPInOtherNS(lan.ipnet);
        else
            stopNamespaceProcess(stop_.first);
        // addPlanb puts planb on the LAN's device, so lan is raised again after planb goes down
        // even if it read as up.
        if (!lan.up || planbUp) run("ifup lan", 0);
        return false;
    }
    // Branch B: the LAN is itself a client and gets no probe; dheth1 takes a rescue address
    // outside the LAN's network.
    if (lanIsClient(lan)) {
        stopUdhcpc(stop_.first, events_);
        if (planbUp)
            run("ifdown planb && ifup lan", 0);
        else if (!lan.up)
            run("ifup lan", 0);
        // The device name is copied because the task can outlive the pass and its `secs`.
        tasks_.spawn([this, device = lan.device] { checkLanAddress(device); });
        setupStaticIPInOtherNS(lan.ipnet);
        return false;
    }
    // Branch C: already online, or planb is carrying the uplink, so there is nothing to probe for.
    if (ports_.networkOK() || planbUp) {
        stopUdhcpc(stop_.first, events_);
        return false;
    }
    // Branch D: offline without an uplink. The probe runs on the LAN's device, and true lets a
    // lease of this same pass be handled.
    if (!lan.up) run("ifup lan", 0);
    startUdhcpc(lan.device);
    return true;
}

void DhnsController::handleLease(const models::DhcpInfo& lease, const Sections& secs) {
    log().Debugln("dhcpChange dhcpInfo=",
                  fmt::format("&{{{} {} {} {}}}", lease.Ip, lease.Gateway, lease.Subnet, lease.Dns));
    if (!startDhns()) return;
    auto ip = platform::net::parseIP(lease.Ip);
    auto mask = platform::net::parseIP(lease.Subnet);
    if (ip.empty() || mask.empty()) return;
    const NetworkSecInfo& lan = secs.at("lan");
    const NetworkSecInfo* planb = section(secs, "planb");
    bool planbUp = planb && planb->up;
    if (netContains({ip, mask}, lan.ipnet.ip) || netContains(lan.ipnet, ip)) {
        if (planbUp) run("ifdown planb && ifup lan", 10);
        return;
    }
    if (!ports_.setupNetwork(stop_.first, dhns::DhnsStatic{lease.Ip, lease.Subnet, lease.Gateway, false})) {
        log().Debugln("check network failed");
        return;
    }
    // Asked again now that dheth1 holds the lease; being online makes planb unnecessary.
    if (ports_.networkOK()) {
        stopUdhcpc(stop_.first, events_);
        return;
    }
    addPlanb(lan, planb != nullptr, planbUp);
}

// The router is still offline with the lease on dheth1: the LAN becomes its uplink too.
void DhnsController::addPlanb(const NetworkSecInfo& lan, bool planbExists, bool planbUp) {
    std::vector<std::string> lines;
    if (!planbExists) {
        if (auto device = platform::uciQuote(lan.device)) {
            // auto=0 keeps planb from being raised at boot; the ifup below raises it.
            lines = {"set network.planb=interface", "set network.planb.proto=dhcp",
                     fmt::format("set network.planb.device={}", *device), "set network.planb.auto=0"};
        }
    }
    stopUdhcpc(stop_.first, events_);
    if (!lines.empty()) {
        lines.push_back("commit network");
        (void)utils::UCIBatchRun(stop_.first, lines, "/etc/init.d/network reload", 0);
    }
    if (!planbExists || !planbUp) run("ifup planb", 10);
    stopNamespaceProcess(stop_.first);
}

}  // namespace service
