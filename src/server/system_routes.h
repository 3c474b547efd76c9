// The system routes, in the table's separate runs of system rows.
#pragma once

#include "server/route_helpers.h"

namespace server {

void systemRoutes(Registrar& r);        // version to status
void systemPowerRoutes(Registrar& r);   // reboot, poweroff
void systemModuleRoutes(Registrar& r);  // module-settings

}  // namespace server
