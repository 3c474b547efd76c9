/*
 * Maps the raid paths to their operations; creating an array answers with a record, while the
 * other changes report only success or failure.
 */
#include "server/raid_routes.h"

#include "service/storage/raid_change.h"
#include "service/storage/raid_config.h"
#include "service/storage/raid_create.h"
#include "service/storage/raid_delete.h"
#include "service/storage/raid_list.h"
#include "service/storage/raid_member.h"

namespace server {

void raidRoutes(Registrar& r) {
    using namespace service;
    r.add("POST", "raid/create/", recordOp<RaidPostCreate>());
    r.add("POST", "raid/delete/", successOp<RaidPostDelete>());
    r.add("POST", "raid/add/", successOp<RaidPostAdd>());
    r.add("POST", "raid/remove/", successOp<RaidPostRemove>());
    // A POST that still answers with a record, unlike its neighbours.
    r.add("POST", "raid/detail/", recordOp<RaidPostDetail>());
    r.add("POST", "raid/recover/", successOp<RaidPostRecover>());
    r.add("GET", "raid/list/", recordOp<RaidGetListResponse>());
    // Runs on a GET, yet replies with plain success, not a record.
    r.add("GET", "raid/autofix/", successOp<RaidAutoFix>());
    r.add("GET", "raid/create/list/", recordOp<RaidGetCreateList>());
}

}  // namespace server
