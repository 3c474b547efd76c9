// The routes of the service core: network, system, app and the program's own settings.
#pragma once

#include "platform/http/router.h"
#include "server/session_check.h"
#include "service/service_backend.h"

namespace server {

// Registers each route behind the gate, in table order, with its "u/" twin right after it
// where it has one. `s` and `check` must outlive the router.
void coreRoutesInit(platform::http::Router& r, service::ServiceBackend& s, SessionCheck& check);

}  // namespace server
