// The login gate in front of every TCP route.
#pragma once

#include "platform/http/router.h"
#include "server/backend_func.h"
#include "server/session_check.h"

namespace server {

// Runs `handler` under the request's context only for a confirmed X-Forwarded-Sid; anything
// else gets {"success":-1001}. A returned error, or an exception thrown before the handler
// wrote anything, is answered with RespError. `check` must outlive the route.
platform::http::Handle wrapNeedLogin(SessionCheck& check, backendFunc handler);

}  // namespace server
