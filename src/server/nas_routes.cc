/*
 * Maps disk, partition and sandbox paths to storage operations: recordOp where the operation
 * builds the reply, successOp where only success or failure is reported.
 */
#include "server/nas_routes.h"

#include "service/storage/disk_init.h"
#include "service/storage/disk_status.h"
#include "service/storage/partition_format.h"
#include "service/storage/partition_mount.h"
#include "service/storage/sandbox_mode.h"

namespace server {

void nasRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "nas/disk/status/", recordOp<GetNasDiskStatus>());
    r.add("POST", "nas/disk/init/", recordOp<NasDiskInit>());
    r.add("POST", "nas/disk/mountpoint/", recordOp<PostNasDiskMountPoint>());
    r.add("POST", "nas/disk/initrest/", recordOp<NasDiskInitRest>());
    // The path is appended to the prefix as it stands, so the missing final slash here and in the
    // next row is part of the address.
    r.add("POST", "nas/disk/partition/format", recordOp<NasDiskPartitionFormat>());
    r.add("POST", "nas/disk/partition/mount", recordOp<NasDiskPartitionMount>());
}

void nasSandboxRoutes(Registrar& r) {
    using namespace service;
    r.add("POST", "nas/sandbox/", successOp<NasSanboxPartitionFormat>());
    // The only sandbox row also reachable under "u/".
    r.addWithTwin("POST", "nas/sandbox/commit/", successOp<NasSanboxSubmit>());
    r.add("POST", "nas/sandbox/exit/", successOp<NasSanboxExit>());
    r.add("POST", "nas/sandbox/reset/", successOp<NasSanboxReset>());
    r.add("GET", "nas/sandbox/disks/", recordOp<NasSanboxDisks>());
    // Shares its path with the POST row above; the method tells them apart.
    r.add("GET", "nas/sandbox/", recordOp<NasSanboxStatus>());
}

}  // namespace server
