// The authentication gate in front of every route, the page's included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/response_writer.h"

namespace filemanager {

using platform::http::Handler;

// Passes only requests whose basic credentials are exactly `user` and `pass`;
// every failure gets the same 401.
Handler basicAuth(std::string user, std::string pass, Handler next);

// Passes requests whose sysauth_http cookie the LuCI at `luciBase` confirms;
// every request is confirmed anew.
Handler luciAuthMiddleware(std::string luciBase, Handler next);

// Equal, in a time that depends only on the longer length, not on where the
// first difference lies.
bool constantTimeEqual(std::string_view a, std::string_view b);

// The user and password of an "Authorization: Basic ..." value.
std::optional<std::pair<std::string, std::string>> parseBasicAuth(std::string_view header);

}  // namespace filemanager
