/*
 * Registers the wireless routes: the interface list is a GET through recordOp, while the rows that
 * change a device or interface are POSTs through successOp.
 */
#include "server/wireless_routes.h"

#include "service/wifi/wifi_service.h"

namespace server {

void wirelessRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "wireless/list-iface/", recordOp<WirelessListIfaces>());
    r.add("POST", "wireless/enable-iface/", successOp<WirelessEnableIface>());
    r.add("POST", "wireless/set-device-power/", successOp<WirelessSetDevicePower>());
    r.add("POST", "wireless/edit-iface/", successOp<WirelessEditIface>());
    r.add("POST", "wireless/setup/", successOp<WirelessQuickSetupIface>());
}

}  // namespace server
