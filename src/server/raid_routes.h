// The raid group: the md arrays.
#pragma once

#include "server/route_helpers.h"

namespace server {

void raidRoutes(Registrar& r);

}  // namespace server
