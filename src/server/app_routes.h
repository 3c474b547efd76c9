// The app routes: check, install and the installed list.
#pragma once

#include "server/route_helpers.h"

namespace server {

void appRoutes(Registrar& r);

}  // namespace server
