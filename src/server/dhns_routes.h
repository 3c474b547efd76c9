// The DHNS route group of the unix socket: the namespace process's connections and the hook
// notices. No prefix and no login gate: the paths exist only on the unix socket.
#pragma once

#include "platform/http/router.h"
#include "service/core/service_backend.h"

namespace server {

void dhnsRouterInit(platform::http::Router& r, service::ServiceBackend& s);

}  // namespace server
