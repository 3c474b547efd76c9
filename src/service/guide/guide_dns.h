// The DNS mode of the interface that holds the default route (wan when none does).
#pragma once

#include "models/guide_network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// "manual" with the stored servers, or "auto" with a null list when none are stored.
platform::Result<models::GuideDNSConfigResponse> GuideGetDnsConfig(const platform::Context& ctx);

// Manual servers (checked before anything is staged), or automatic DNS unless the interface
// is static; committed and applied. The request's interface name is not used.
platform::Result<models::GuideDNSConfigResponse> GuidePostDnsConfig(const platform::Context& ctx,
                                                                    platform::io::Reader& body);

}  // namespace service
