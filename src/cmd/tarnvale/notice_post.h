// How the hook sub-commands reach the running service: one JSON notice posted over its unix
// socket, the reply's text printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/flags/app.h"
#include "platform/json/json.h"

namespace cmd {

// The socket the service's `serve --unix` listens on; the hooks' `unix` flag.
inline constexpr const char* kServiceSocket = "/var/run/tarnvale/local.sock";

// The `unix` flag of the hook sub-commands and of `dhns`.
platform::flags::Flag unixFlag();

// POSTs `body` to `path` on the unix socket at `unixPath` (Host localhost, no Content-Type, no
// time-out) and prints the reply's body and a line feed when its status is 200. Any other
// status fails with "status error code:" and the status.
platform::Error postText(const std::string& unixPath, std::string_view path, std::string body);

template <class T>
platform::Error postNotice(const std::string& unixPath, std::string_view path, const T& record) {
    auto body = platform::json::marshal(record);
    if (!body) return body.error();
    return postText(unixPath, path, std::move(*body));
}

// Posts a network-change notice with `action` and `params`.
platform::Error networkChange(const platform::flags::Context& c, std::string action,
                              std::optional<std::vector<std::string>> params);

}  // namespace cmd
