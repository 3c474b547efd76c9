// The token of the caller's web session, for the pages' forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/system_settings.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The token a live web session holds in the session store; fails for a session that is
// not live or holds none.
platform::Result<std::string> sessionToken(const platform::Context& ctx, const std::string& sid);

// The session is named by the "sysauth" cookie, else "sysauth_http", else "sysauth_https".
platform::Result<models::SystemCsrfTokenResponse> SystemGetSession(const platform::Context& ctx,
                                                                   const std::vector<std::string>& cookieHeaders);

}  // namespace service
