// The file-sharing service's shares: folders published over Samba and WebDAV, each with
// per-user read-only or read-write access.
#pragma once

#include "models/share.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Every share with one permission per named user (read-write wins over read-only) and its protocols.
platform::Result<models::ShareServiceListResponse> ShareServiceList(const platform::Context& ctx);

// A new share under a lower-case name of at most 15 bytes; marks the service enabled.
platform::Error ShareServiceCreate(const platform::Context& ctx, platform::io::Reader& body);

// Replaces the path, the access lists and the protocols of the last share of that name.
platform::Error ShareServiceUpdate(const platform::Context& ctx, platform::io::Reader& body);

// Deletes the last share of that name.
platform::Error ShareServiceDelete(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
