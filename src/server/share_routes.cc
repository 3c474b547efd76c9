/*
 * Binds the share paths to service functions passed as template arguments, so a handler is picked
 * at compile time. Rows that read are GETs wrapped by recordOp, and rows that change something are
 * POSTs wrapped by successOp. The two protocol paths are registered twice, and the method alone
 * decides between reading and updating.
 */
#include "server/share_routes.h"

#include "service/share/share_protocols.h"
#include "service/share/share_services.h"
#include "service/share/share_users.h"

namespace server {

void shareRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "share/user/list/", recordOp<ShareUserList>());
    r.add("POST", "share/user/create/", successOp<ShareUserCreate>());
    r.add("POST", "share/user/update/", successOp<ShareUserUpdate>());
    r.add("POST", "share/user/delete/", successOp<ShareUserDelete>());
    r.add("GET", "share/service/list/", recordOp<ShareServiceList>());
    r.add("POST", "share/service/create/", successOp<ShareServiceCreate>());
    r.add("POST", "share/service/update/", successOp<ShareServiceUpdate>());
    r.add("POST", "share/service/delete/", successOp<ShareServiceDelete>());
    r.add("GET", "share/protocol/webdav/", recordOp<ShareWebdavConfig>());
    r.add("POST", "share/protocol/webdav/", successOp<ShareWebdavConfigUpdate>());
    r.add("GET", "share/protocol/samba/", recordOp<ShareSambaConfig>());
    r.add("POST", "share/protocol/samba/", successOp<ShareSambaConfigUpdate>());
}

}  // namespace server
