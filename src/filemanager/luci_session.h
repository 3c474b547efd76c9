// Confirming a LuCI session: LuCI answers a POST that carries a valid
// sysauth_http cookie with 200 (after any redirects).
#pragma once

#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace filemanager {

constexpr int kMaxRedirects = 10;

// Valid exactly when the final status is 200. Redirects are followed here (at
// most 10; 301, 302 and 303 turn the POST into a GET) so that the cookie goes
// only to the host it was meant for. No time limit: the request's context ends it.
platform::Result<bool> validateLuCISession(const platform::Context& ctx, const std::string& address,
                                           const std::string& token);

// The pieces of an absolute http(s) URL that redirects need.
struct UrlParts {
    std::string scheme;     // lower-cased
    std::string authority;  // "host:port", user info dropped
    std::string host;       // lower-cased, without port or IPv6 brackets
    std::string path;       // "/" when empty; query kept, fragment dropped
};
platform::Result<UrlParts> splitUrl(const std::string& url);
// A Location value taken relative to `base`.
std::string resolveLocation(const UrlParts& base, const std::string& location);

}  // namespace filemanager
