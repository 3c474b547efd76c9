#include "server/route_table.h"

#include "server/app_routes.h"
#include "server/guide_download_routes.h"
#include "server/guide_routes.h"
#include "server/guide_service_routes.h"
#include "server/nas_routes.h"
#include "server/nas_share_routes.h"
#include "server/network_routes.h"
#include "server/raid_routes.h"
#include "server/share_routes.h"
#include "server/smart_routes.h"
#include "server/system_routes.h"
#include "server/tarnvale_routes.h"
#include "server/wireless_routes.h"

namespace server {
namespace {

// Places still empty are named where their groups will stand.
constexpr RouteGroup kGroups[] = {
    networkRoutes,
    systemRoutes,
    nasRoutes,       // nas: service/status to melkory/enable, the disk rows
    nasShareRoutes,  // and the quick-sharing rows of the same run
    appRoutes,
    guideRoutes,  // guide: dns-config to soft-source/list
    guideDownloadRoutes,
    guideSoftSourceRoutes,
    systemPowerRoutes,
    nasSandboxRoutes,
    networkInterfaceStatusRoutes,
    guideDdnsRoutes,  // guide: ddns to zunmesh/config
    networkPublicNetRoutes,
    raidRoutes,
    smartRoutes,
    tarnvaleRoutes,
    networkInterfaceConfigRoutes,
    guideDockerSwitchRoutes,  // guide: docker/switch, global-folders
    shareRoutes,
    wirelessRoutes,
    systemModuleRoutes,
};

}  // namespace

std::span<const RouteGroup> routeGroups() { return kGroups; }

}  // namespace server
