/*
 * Registers the own-configuration routes; even the read is a POST, because its key comes in the
 * request body.
 */
#include "server/tarnvale_routes.h"

#include "service/apps/own_config.h"

namespace server {

void tarnvaleRoutes(Registrar& r) {
    r.addWithTwin("POST", "tarnvale/get/", recordOp<service::TarnvaleGetConfig>());
    r.addWithTwin("POST", "tarnvale/set/", successOp<service::TarnvaleSetConfig>());
    r.add("POST", "tarnvale/delete/", successOp<service::TarnvaleDeleteConfig>());
}

}  // namespace server
