// The protocol settings of the share manager: the file-sharing service's WebDAV port and
// the global options of Samba.
#pragma once

#include "models/share.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The port as saved (0, omitted, when none); one that is no decimal number is the error.
platform::Result<models::ShareProtocolWebdavResponse> ShareWebdavConfig(const platform::Context& ctx);
// Port 0, or none, is refused.
platform::Error ShareWebdavConfigUpdate(const platform::Context& ctx, platform::io::Reader& body);

platform::Result<models::ShareProtocolSambaResponse> ShareSambaConfig(const platform::Context& ctx);
// Workgroup and description must be given; each switch is set to 1 or removed; Samba reloads.
platform::Error ShareSambaConfigUpdate(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
