// The rewrite of the interface, bridge and zone configuration from the web page.
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Deletes the interfaces the request leaves out, sets up the requested ones (a
// bridge "br-NAME" for "lan" and for several devices) and puts each new one in
// its zone, then commits and applies network and firewall. Refused before anything
// runs: an undecodable body, no entries, or an interface name outside [A-Za-z0-9_].
// A step that fails ends the rewrite with its error, and what was staged is dropped.
// Success replies {"success":0}.
platform::Error NetworkInterfacePostConfig(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
