// The guide's package-feed mirror, dynamic DNS and tunnel service rows, in two runs of the table.
#pragma once

#include "server/route_helpers.h"

namespace server {

// soft-source and soft-source/list: the end of the guide's first run.
void guideSoftSourceRoutes(Registrar& r);
// ddns (also under "u/") to zunmesh/config: the guide's second run.
void guideDdnsRoutes(Registrar& r);

}  // namespace server
