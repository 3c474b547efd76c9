#include "server/router_init.h"

#include "server/app_routes.h"
#include "server/network_routes.h"
#include "server/route_helpers.h"
#include "server/system_routes.h"
#include "server/tarnvale_routes.h"

namespace server {
namespace {

// The groups in table order; a group that runs in several places of the table is listed at
// each. A new group is one more line here.
constexpr RouteGroup kGroups[] = {
    networkRoutes,
    systemRoutes,
    appRoutes,
    systemPowerRoutes,
    networkInterfaceStatusRoutes,
    networkPublicNetRoutes,
    tarnvaleRoutes,
    networkInterfaceConfigRoutes,
    systemModuleRoutes,
};

}  // namespace

platform::http::Router RouterInit(service::ServiceBackend& s, SessionCheck& check) {
    platform::http::Router router;
    Registrar r(router, s, check);
    for (RouteGroup group : kGroups) group(r);
    // The setup-guide, storage and wireless groups join the list at their places in the table.
    return router;
}

}  // namespace server
