// The routes of the program's own configuration.
#pragma once

#include "server/route_helpers.h"

namespace server {

void tarnvaleRoutes(Registrar& r);

}  // namespace server
