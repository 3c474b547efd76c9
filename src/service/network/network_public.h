// Whether the WAN address of a family is a public one, and the start of mirrowa.
#pragma once

#include "models/network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The default-route address of the requested family ("ipv4" or "ipv6") when it is public.
platform::Result<models::NetworkCheckPublicNetResponse> NetworkCheckPublicNet(const platform::Context& ctx,
                                                                              platform::io::Reader& body);

// Enables and starts the mirrowa service unless it runs; its port.
platform::Result<models::NetworkMirrowaEnableResponse> NetworkMirrowaEnable(const platform::Context& ctx);

}  // namespace service
