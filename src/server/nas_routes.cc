#include "server/nas_routes.h"

#include "service/storage/disk_status.h"

namespace server {

void nasRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "nas/disk/status/", recordOp<GetNasDiskStatus>());
}

}  // namespace server
