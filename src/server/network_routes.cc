/*
 * Registers the network rows in four functions, so that the route table can place other groups
 * between them. Handlers that need state from the service object are lambdas; the rest use the
 * shared templates and see only the context and, if they take it, the body.
 */
#include "server/network_routes.h"

#include "service/network/network_devices.h"
#include "service/network/network_interface_config.h"
#include "service/network/network_interfaces.h"
#include "service/network/network_public.h"
#include "service/network/network_status.h"
#include "service/statistics/statistics.h"

namespace server {

using platform::Context;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

void networkRoutes(Registrar& r) {
    using namespace service;
    // The lambdas below keep this reference after the function returns, so the service object must
    // outlive the router.
    auto& s = r.backend();
    r.addWithTwin("GET", "network/statistics/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(NetworkStatistic(ctx, *s.st), w);
    });
    r.addWithTwin("GET", "network/status/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        // The checker is passed by address, so both rows that call NetworkStatus work on the same
        // one.
        return reply(NetworkStatus(ctx, &s.netChecker, false), w);
    });
    r.add("POST", "network/setup/finish/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        // The same operation as the status row, but with the last argument true; the request body
        // is not read.
        return reply(NetworkStatus(ctx, &s.netChecker, true), w);
    });
    r.add("GET", "network/device/list/", recordOp<NetworkDeviceList>());
    r.add("POST", "network/mirrowa/enable", recordOp<NetworkMirrowaEnable>());
}

void networkInterfaceStatusRoutes(Registrar& r) {
    r.add("GET", "network/interface/status/", recordOp<service::NetworkInterfaceStatus>());
}

void networkPublicNetRoutes(Registrar& r) {
    r.add("POST", "network/checkPublicNet/", recordOp<service::NetworkCheckPublicNet>());
    r.add("GET", "network/port/list/", recordOp<service::NetworkPortList>());
}

void networkInterfaceConfigRoutes(Registrar& r) {
    r.add("GET", "network/interface/config/", recordOp<service::NetworkInterfaceGetConfig>());
    // Reading the configuration returns a record, while writing it to the same path returns only
    // success or the error.
    r.add("POST", "network/interface/config/", successOp<service::NetworkInterfacePostConfig>());
}

}  // namespace server
