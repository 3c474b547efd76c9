// The route table of the unix socket: local callers only (root), so no login gate.
#pragma once

#include "platform/http/router.h"
#include "service/core/service_backend.h"

namespace server {

// Builds the table once; it serves until the process ends.
platform::http::Router UnixRouterInit(service::ServiceBackend& s);

// The reply says "Connection: close", so the server closes the connection after it even on
// a keep-alive listener; the server also drops whatever request body is left unread.
platform::http::Handle wrapConnClose(platform::http::Handle handle);

}  // namespace server
