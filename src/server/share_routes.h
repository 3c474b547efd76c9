// The share group: the share manager's users, shares and protocol settings.
#pragma once

#include "server/route_helpers.h"

namespace server {

void shareRoutes(Registrar& r);

}  // namespace server
