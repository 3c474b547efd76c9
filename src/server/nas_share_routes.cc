/*
 * Binds the quick-sharing paths to operations that each build their own reply record, even for the
 * writes.
 */
#include "server/nas_share_routes.h"

#include "service/share/melkory_switch.h"
#include "service/share/nas_service_status.h"
#include "service/share/samba_quick_share.h"
#include "service/share/webdav_quick_setup.h"

namespace server {

void nasShareRoutes(Registrar& r) {
    using namespace service;
    // The status and the melkory switch also answer under "u/"; the Samba and WebDAV rows do not.
    r.addWithTwin("GET", "nas/service/status/", recordOp<NasServiceStatus>());
    r.add("POST", "nas/samba/create", recordOp<NasServiceSambaCreate>());
    r.add("POST", "nas/webdav/create", recordOp<NasServiceWebdavCreate>());
    r.add("GET", "nas/webdav/status/", recordOp<NasServiceWebdavStatus>());
    r.addWithTwin("POST", "nas/melkory/enable", recordOp<NasServiceMelkoryEnable>());
}

}  // namespace server
