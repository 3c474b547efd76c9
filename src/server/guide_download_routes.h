// The guide's download-service and Docker rows, in their two runs of the table.
#pragma once

#include "server/route_helpers.h"

namespace server {

// aria2/init to docker/transfer: the first run, between lan and soft-source.
void guideDownloadRoutes(Registrar& r);
// docker/switch and global-folders: the guide's last run.
void guideDockerSwitchRoutes(Registrar& r);

}  // namespace server
