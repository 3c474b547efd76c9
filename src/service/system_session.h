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

// The value of the first cookie named `name` in the request's Cookie header lines, with
// surrounding double quotes removed; cookies whose value holds a forbidden byte are skipped.
std::optional<std::string> requestCookie(const std::vector<std::string>& cookieHeaders, std::string_view name);

// The session is named by the "sysauth" cookie, else "sysauth_http", else "sysauth_https".
platform::Result<models::SystemCsrfTokenResponse> SystemGetSession(const platform::Context& ctx,
                                                                   const std::vector<std::string>& cookieHeaders);

}  // namespace service
