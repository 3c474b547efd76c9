// The WAN as a PPPoE client.
#pragma once

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The stored account and password, for the logged-in page only; success -1011 "WAN not
// exists" when the router has no WAN.
platform::Result<models::GuidePppoeStatusResponse> GuideGetPPPOE(const platform::Context&);

// Sets, commits and applies the account and password. They reach `uci` on its standard
// input, never on a command line, and are never logged.
platform::Error GuidePostPPPOE(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
