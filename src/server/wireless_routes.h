// The wireless routes: the interface list, switching interfaces, power, editing, quick setup.
#pragma once

#include "server/route_helpers.h"

namespace server {

void wirelessRoutes(Registrar& r);

}  // namespace server
