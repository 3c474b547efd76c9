// The controller of namespace access: one task at a time works off the interface-change and
// lease events in passes. Depending on lan, wan and planb it runs the DHCP probe on the LAN,
// starts the namespace process and gives dheth1 a leased or a rescue address, raises the
// fallback uplink planb, or moves the LAN off a clashing WAN network.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dhns/dhns_static.h"
#include "dhns/task_group.h"
#include "platform/context.h"
#include "service/dhns/dhns_clock.h"
#include "service/dhns/dhns_events.h"
#include "service/dhns/dhns_sections.h"

namespace dhns {
class DhnsServer;
}

namespace service {

// What the controller reaches besides commands, the UCI store and ubus.
struct ControllerPorts {
    std::shared_ptr<DhnsClock> clock;
    // The router's own Internet test.
    std::function<bool()> networkOK;
    InterfaceIpv4 interfaceIpv4;
    // The namespace process answers its liveness check.
    std::function<bool(const platform::Context&)> alive;
    // The namespace process took the address for dheth1.
    std::function<bool(const platform::Context&, const dhns::DhnsStatic&)> setupNetwork;
};

// The router's own: the system clock, the resolvers' test, the interfaces, and `server`.
ControllerPorts routerPorts(dhns::DhnsServer& server);

class DhnsController {
public:
    DhnsController(DhnsEvents& events, ControllerPorts ports);
    // Ends every wait and command of its tasks and waits for them.
    ~DhnsController();
    DhnsController(const DhnsController&) = delete;
    DhnsController& operator=(const DhnsController&) = delete;

    // Starts the controller task; DhnsEvents calls it when an event finds none running.
    void start();

private:
    using Sections = std::map<std::string, NetworkSecInfo>;

    void dhnsChanging();
    void runPass(const DhnsEvents::Pass& pass);
    // Branches A to C end the pass (false); D goes on to the lease.
    bool ifaceChanged(const Sections& secs);
    void handleLease(const models::DhcpInfo& lease, const Sections& secs);
    void addPlanb(const NetworkSecInfo& lan, bool planbExists, bool planbUp);

    void startUdhcpc(const std::string& device);
    void watch(const platform::Context& got, const platform::CancelFunc& release);
    void checkLanAddress(const std::string& device);

    bool startDhns();
    void setupStaticIPInOtherNS(const platform::net::IPNet& lan);
    void run(const std::string& line, int limitSeconds);

    DhnsEvents& events_;
    const ControllerPorts ports_;
    std::pair<platform::Context, platform::CancelFunc> stop_ = platform::withCancel(platform::Context::background());
    // Last, so that it waits for the tasks while everything they use is still there.
    dhns::TaskGroup tasks_;
};

// Makes the network namespace dhns with the veth pair dheth0/dheth1 when dheth0 is missing,
// and makes dheth0 a port of the first device section (the LAN bridge).
platform::Error createDhnsInterface(const platform::Context& ctx);

// Kills the namespace process's start script and flushes dheth1.
void stopNamespaceProcess(const platform::Context& ctx);

}  // namespace service
