// A Samba share made in one step, with a system user of its own.
#pragma once

#include "models/nas_service.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Adds the user to the system and to Samba (the password on smbpasswd's standard input
// only), adds the share, restarts Samba and answers the share's smb:// address.
// What was done before a failure stays done.
platform::Result<models::NasSambaCreateResponse> NasServiceSambaCreate(const platform::Context& ctx,
                                                                       platform::io::Reader& body);

}  // namespace service
