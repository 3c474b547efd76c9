// The route table of the TCP listener: every route stands behind the login gate.
#pragma once

#include "platform/http/router.h"
#include "server/session_check.h"
#include "service/core/service_backend.h"

namespace server {

// The API's path prefix, as the web interface forwards it.
inline constexpr const char* kApiPrefix = "/cgi-bin/luci/orvane/";

// Builds the table once; `s` and `check` must outlive it.
platform::http::Router RouterInit(service::ServiceBackend& s, SessionCheck& check);

}  // namespace server
