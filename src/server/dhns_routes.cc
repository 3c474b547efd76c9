/*
 * Maps the DHNS paths to their handlers, or to the 501 handler when DHNS is off.
 */
#include "server/dhns_routes.h"

#include "server/dhns_handlers.h"

namespace server {

void dhnsRouterInit(platform::http::Router& r, service::ServiceBackend& s) {
    // Read once, at registration: a later change of the setting does not affect these routes.
    const bool off = s.DhnsDisabled();
    r.handle("GET", "/api/dhns/connect/", off ? DhnsServiceDisabled() : DhnsConnect(s));
    r.handle("GET", "/api/dhns/proxy/", off ? DhnsServiceDisabled() : DhnsProxy(s));
    r.handle("GET", "/api/dhns/forward/", off ? DhnsServiceDisabled() : DhnsForward(s));
    r.handle("POST", "/api/dhns/dhnsChange/", off ? DhnsServiceDisabled() : DhnsChange(s));
    r.handle("POST", "/api/dhns/dhcpValid/", off ? DhnsServiceDisabled() : DhcpValid(s));
}

}  // namespace server
