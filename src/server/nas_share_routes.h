// The nas rows of the quick-sharing page: the state of the shares, the one-step Samba
// share and WebDAV set-up, and the remote-file service switch. They belong to the nas
// group's first run, beside the disk rows.
#pragma once

#include "server/route_helpers.h"

namespace server {

void nasShareRoutes(Registrar& r);

}  // namespace server
