// The network routes, in the table's separate runs of network rows.
#pragma once

#include "server/route_helpers.h"

namespace server {

void networkRoutes(Registrar& r);                 // statistics to mirrowa/enable
void networkInterfaceStatusRoutes(Registrar& r);  // interface/status
void networkPublicNetRoutes(Registrar& r);        // checkPublicNet, port/list
void networkInterfaceConfigRoutes(Registrar& r);  // interface/config

}  // namespace server
