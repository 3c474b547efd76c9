#include "server/router_init.h"

#include "server/core_routes.h"

namespace server {

platform::http::Router RouterInit(service::ServiceBackend& s, SessionCheck& check) {
    platform::http::Router r;
    coreRoutesInit(r, s, check);
    // The LAN-control and wireless, setup-guide and storage route groups register here, in
    // that order, each behind the gate.
    return r;
}

}  // namespace server
