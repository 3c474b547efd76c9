// The test connections of the reachability checks: opened, then closed at once.
#pragma once

#include <chrono>
#include <string>

#include "platform/context.h"
#include "platform/error.h"
#include "utils/settings.h"

namespace service {

// How the TLS test connects.
struct Dialer {
    std::chrono::milliseconds connectTimeout{0};  // connection and handshake; 0 for none
    std::string caFile;                           // trusted roots; empty for the system's
};

// A TCP connection within `timeout`, name resolution included. No proxy is used.
platform::Error dialTCP(const platform::Context& ctx, const utils::Endpoint& to, std::chrono::milliseconds timeout);

// A TLS connection whose certificate must chain to the dialer's roots and name `to.host`.
platform::Error dialTLS(const platform::Context& ctx, const utils::Endpoint& to, const Dialer& dialer);

}  // namespace service
