// Socket address helpers shared by the listener and the dialers.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::http::internal {

// "host:port" split as Go's net.SplitHostPort ("[::1]:80" gives "::1").
Result<std::pair<std::string, std::string>> splitHostPort(std::string_view addr);
// "127.0.0.1:80", "[::1]:80", or "@" for an unnamed unix peer.
std::string formatAddr(const sockaddr_storage& ss, socklen_t len);
// The error text of a failed system call, as Go prints it ("bind: address already in use").
Error sysError(std::string_view call, int err);

}  // namespace platform::http::internal
