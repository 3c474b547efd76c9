// The WebDAV server set up in one step from the quick-sharing page.
#pragma once

#include "models/nas_service.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Saves the folder and the credentials, switches the server on (also from the WAN),
// restarts it (its result ignored) and answers the user and, once a port is set, the address.
platform::Result<models::NasWebdavCreateResponse> NasServiceWebdavCreate(const platform::Context& ctx,
                                                                         platform::io::Reader& body);

}  // namespace service
