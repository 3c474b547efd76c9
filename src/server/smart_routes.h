// The smart group: disk health, self-tests, smartctl's reports and smartd's settings.
#pragma once

#include "server/route_helpers.h"

namespace server {

void smartRoutes(Registrar& r);

}  // namespace server
