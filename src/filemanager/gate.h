// The authentication gate in front of every route, the page's included.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/response_writer.h"

namespace filemanager {

using platform::http::Handler;

// Passes only requests whose basic credentials are exactly `user` and `pass`;
// every failure gets the same 401.
Handler basicAuth(std::string user, std::string pass, Handler next);

// How long and how many confirmations the LuCI gate runs. A request waits
// its turn for a slot within its own time limit; one that runs out gets the
// same reply as an unreachable LuCI (500), not a refused session (401), which
// would send its user to the login page.
struct ConfirmLimits {
    std::chrono::milliseconds timeout{10'000};  // waiting for a slot included
    size_t concurrent = 16;
};

// Passes requests whose sysauth_http cookie the LuCI at `luciBase` confirms;
// every request is confirmed anew. A confirmation ends with its request too.
Handler luciAuthMiddleware(std::string luciBase, Handler next, ConfirmLimits limits = {});

// Equal, in a time that depends only on the longer length, not on where the
// first difference lies.
bool constantTimeEqual(std::string_view a, std::string_view b);

// The user and password of an "Authorization: Basic ..." value.
std::optional<std::pair<std::string, std::string>> parseBasicAuth(std::string_view header);

}  // namespace filemanager
