// The router's public address, as the address-echo service sees it.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/net/http_client.h"

namespace utils {

// The public address from the echo host's /s, or empty on any failure. The client's time-out applies.
std::string GetDDNSIP(const platform::net::Client& client);

// GET `url`; a 200 reply whose body (at most 4096 bytes, trimmed of blanks, then of
// line feeds) is an IP address gives that text. Errors: the transport's,
// "ip parse failed:TEXT$", "got ip failed".
platform::Result<std::string> getDDNSIP2(const platform::net::Client& client, const std::string& url);

}  // namespace utils
