#include "server/router_init.h"

#include "server/route_helpers.h"
#include "server/route_table.h"

namespace server {

platform::http::Router RouterInit(service::ServiceBackend& s, SessionCheck& check) {
    platform::http::Router router;
    Registrar r(router, s, check);
    for (RouteGroup group : routeGroups()) group(r);
    return router;
}

}  // namespace server
