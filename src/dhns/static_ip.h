// The HTTP service of the namespace process, served on reverse connections only: the address
// of dheth1 and a liveness check.
#pragma once

#include <optional>
#include <string_view>

#include "platform/http/router.h"

namespace dhns {

// POST /api/dhns/static/: sets dheth1's address (and default route) from a DhnsStatic body;
// with networkCheck it tests the Internet through the address and removes it again.
void serveStaticIP(platform::http::ResponseWriter& w, platform::http::Request& r);
// GET /api/dhns/alive/: "OK".
void serveCheckAlive(platform::http::ResponseWriter& w, platform::http::Request& r);

// A TCP connection to either public DNS resolver on port 53 within 3 s.
bool isNetworkOK();

// The prefix length of a dotted IPv4 mask whose one bits are contiguous; 0 for any other mask
// (an IPv6 one, 255.0.255.0); nothing when the text is no address.
std::optional<int> maskPrefix(std::string_view mask);

}  // namespace dhns
