/*
 * Decides once whether namespace access runs: either the probe and the namespace process are
 * stopped and nothing is built, or the connection bus is made first and the controller on top of
 * it.
 */
#include "service/dhns/dhns_setup.h"

#include "lib/logger/plain_logger.h"
#include "service/core/service_backend.h"
#include "service/core/startup.h"
#include "service/dhns/dhns_controller.h"
#include "service/dhns/dhns_probe.h"
#include "uci/tree.h"

namespace service {

void setupDhns(ServiceBackend& s) {
    // Loaded already is as good as loaded.
    (void)uci::LoadConfig("tarnvale", false);
    if (uci::GetLast("tarnvale", "main", "disable_dhns") == "1") {
        log().Debugln("disable DHNS");
        stopUdhcpc(platform::Context::background(), s.dhnsEvents);
        stopNamespaceProcess(platform::Context::background());
        return;
    }
    s.dhnsServer = std::make_unique<dhns::DhnsServer>(log(), logger::Plain());
    s.dhnsController = std::make_unique<DhnsController>(s.dhnsEvents, routerPorts(*s.dhnsServer));
    // The callback holds a bare pointer and no ownership, so it must not be called once
    // s.dhnsController has been reset or replaced.
    s.dhnsEvents.startController = [c = s.dhnsController.get()] { c->start(); };
}

}  // namespace service
