// The routes of the setup guide, in the runs the route table places them.
#pragma once

#include "server/route_helpers.h"

namespace server {

// dns-config to soft-source/list.
void guideRoutes(Registrar& r);

}  // namespace server
