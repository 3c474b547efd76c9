// The nas routes from service/status to melkory/enable.
#pragma once

#include "server/route_helpers.h"

namespace server {

void nasRoutes(Registrar& r);

}  // namespace server
