// The NAS disk list: every disk with its partitions, usage sums and flags, from one
// lsblk listing.
#pragma once

#include <vector>

#include "models/nas_disk.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/storage/disk_probe.h"
#include "service/storage/lsblk_listing.h"
#include "service/storage/part_status.h"

namespace service {

// The list from a listing already read; asks `probe` only for read-only tests and RAID
// membership. No SMART marks.
models::NasDiskStatusResponseResult buildDisksStatus(const std::vector<DiskInfo>& devices, const SystemSources& sources,
                                                     DiskProbe& probe);

// Sets smartWarning on the disks whose monitoring is on and whose health is not "PASSED".
// Settings that cannot be read mark nothing.
void markSmartWarnings(const platform::Context& ctx, std::vector<models::NasDiskInfo>& disks);

// Fails only when lsblk does.
platform::Result<models::NasDiskStatusResponseResult> getDisksStatus(const platform::Context& ctx);

// GET nas/disk/status/.
platform::Result<models::NasDiskStatusResponse> GetNasDiskStatus(const platform::Context& ctx);

}  // namespace service
