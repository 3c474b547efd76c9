/*
 * Puts the LAN-control rows on the registrar, with three ways to a reply: lambdas that hand an
 * operation parts of the shared service object, the shared record template, and a local template
 * for writes. A handler either writes its reply or returns an error with nothing written, which
 * the gate then answers.
 */
#include "server/lan_control_routes.h"

#include "service/lan/device_list.h"
#include "service/lan/dhcp_config.h"
#include "service/lan/float_gateway.h"
#include "service/lan/global_configs.h"
#include "service/lan/speed_limit_config.h"
#include "service/lan/speed_limits.h"
#include "service/lan/static_leases.h"
#include "service/statistics/statistics.h"

namespace server {
namespace {

using platform::Context;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

// The writes of this group answer an empty envelope: {}.
template <auto Op>
backendFunc emptyOp() {
    // Op is a template argument, so the lambda captures nothing. Unlike call<Op>, this always
    // passes the body, so Op must accept one.
    return [](const Context& ctx, ResponseWriter& w, Request& r, const Params&) -> platform::Error {
        if (platform::Error e = Op(ctx, r.body())) return e;
        RespJson(200, JSONResponse{}, w);
        return {};
    };
}

}  // namespace

void lanControlRouterInit(Registrar& r) {
    using namespace service;
    // Refers to the service object itself, not to the Registrar, which is gone when requests
    // arrive.
    auto& s = r.backend();
    r.add("GET", "lanctrl/speedsForDevices/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        // lstats is dereferenced at each request, so it must be set before the first one.
        return reply(GetSpeedsForAllDevice(ctx, *s.lstats), w);
    });
    r.add("POST", "lanctrl/speedsForOneDevice/",
          [&s](const Context& ctx, ResponseWriter& w, Request& req, const Params&) {
              return reply(GetSpeedsForOneDevice(ctx, *s.lstats, req.body()), w);
          });
    r.add("POST", "lanctrl/dhcpTagsConfig/", emptyOp<DhcpTagsConfig>());
    r.add("POST", "lanctrl/dhcpGatewayConfig/", emptyOp<DhcpGatewayConfig>());
    r.add("POST", "lanctrl/speedLimitConfig/", emptyOp<SpeedLimitConfig>());
    r.add("POST", "lanctrl/enableSpeedLimit/", emptyOp<EnableSpeedLimit>());
    r.add("POST", "lanctrl/enableFloatGateway/", emptyOp<EnableFloatGateway>());
    r.add("POST", "lanctrl/staticDeviceConfig/", emptyOp<StaticDeviceConfig>());
    r.add("GET", "lanctrl/globalConfigs/", recordOp<GetGlobalConfigs>());
    // Needs the whole service object, which recordOp has no way to pass.
    r.add("GET", "lanctrl/listDevices/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(GetListDevices(ctx, s), w);
    });
    r.add("GET", "lanctrl/listStaticDevices/", recordOp<GetListStaticDevices>());
    r.add("GET", "lanctrl/listSpeedLimitedDevices/", recordOp<GetListSpeedLimitedDevices>());
}

}  // namespace server
