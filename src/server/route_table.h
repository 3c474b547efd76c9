// The order in which the route groups register on the TCP router. A new group is declared in
// its own header and gets one line in the table; nothing else changes.
#pragma once

#include <span>

#include "server/route_helpers.h"

namespace server {

// The groups in table order; a group that runs in several places of the table is listed at each.
std::span<const RouteGroup> routeGroups();

}  // namespace server
