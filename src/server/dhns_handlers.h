// The handlers of the DHNS routes on the unix socket: the namespace process's connections are
// taken over after their set-up head and never answered; the hook notices get plain text.
#pragma once

#include "platform/http/router.h"
#include "service/core/service_backend.h"

namespace server {

// The control connection: served in the handler's own task until it ends.
platform::http::Handle DhnsConnect(service::ServiceBackend& s);
// A reverse connection, handed to the dial waiting for its Proxyid.
platform::http::Handle DhnsProxy(service::ServiceBackend& s);
// A port tunnel to the TargetAddr, one of the router's own SSH and web servers.
platform::http::Handle DhnsForward(service::ServiceBackend& s);
// The hook notices.
platform::http::Handle DhnsChange(service::ServiceBackend& s);
platform::http::Handle DhcpValid(service::ServiceBackend& s);
// Every DHNS path while namespace access is switched off: 501 "ServiceDisabled".
platform::http::Handle DhnsServiceDisabled();

}  // namespace server
