// The nas routes: disks and partitions (service/status to melkory/enable), and the
// sandbox mode, registered in a later run.
#pragma once

#include "server/route_helpers.h"

namespace server {

void nasRoutes(Registrar& r);
void nasSandboxRoutes(Registrar& r);

}  // namespace server
