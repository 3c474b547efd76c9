// The service mode: the HTTP API on TCP and, when a path is given, on a unix socket.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/flags/app.h"

namespace cmd {

// Returns only when the TCP listen fails (its error) or TCP serving stops (nil), which
// SIGTERM and SIGINT bring about: then both listeners close and running requests end.
platform::Error startMain(const std::string& addr, const std::string& unixPath);

platform::flags::Command serveCommand();

}  // namespace cmd
