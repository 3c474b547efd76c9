// The state the quick-sharing page shows: the Samba shares, the WebDAV server's
// settings and whether the remote-file service is set up. None of it fails.
#pragma once

#include <vector>

#include "models/nas_service.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// One entry per Samba share section, in order, read afresh; empty when none can be listed.
std::vector<models::NasServiceSambaInfo> NasServiceSambaStatus();

platform::Result<models::NasServiceResponse> NasServiceStatus(const platform::Context& ctx);

// The WebDAV settings alone.
platform::Result<models::NasWebdavStatusResponse> NasServiceWebdavStatus(const platform::Context& ctx);

}  // namespace service
