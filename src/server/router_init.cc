/*
 * Builds the router by running the groups in table order, then the LAN-control rows.
 */
#include "server/router_init.h"

#include "server/lan_control_routes.h"
#include "server/route_helpers.h"
#include "server/route_table.h"

namespace server {

platform::http::Router RouterInit(service::ServiceBackend& s, SessionCheck& check) {
    platform::http::Router router;
    // Needed only during registration; stored handlers do not refer to it.
    Registrar r(router, s, check);
    for (RouteGroup group : routeGroups()) group(r);
    lanControlRouterInit(r);
    return router;
}

}  // namespace server
