/*
 * Merges two inventories into one vector, with the arrays moved in behind the disks.
 */
#include "service/storage/all_disks.h"

#include "service/core/exists.h"
#include "service/storage/disk_status.h"
#include "service/storage/raid_list.h"

namespace service {

platform::Result<std::vector<models::NasDiskInfo>> getAllDisks(const platform::Context& ctx) {
    auto status = getDisksStatus(ctx);
    if (!status) return platform::fail(status.error());
    auto disks = std::move(status->Disks);
    // Decided before RaidGetList runs; past this point its failure also discards the disks already
    // read.
    if (!Exists("/proc/mdstat")) return disks;
    auto arrays = RaidGetList(ctx);
    if (!arrays) return platform::fail(arrays.error());
    for (auto& a : *arrays) disks.push_back(std::move(a));
    return disks;
}

}  // namespace service
