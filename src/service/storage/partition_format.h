// Formatting a partition, or a whole device, with ext4 and mounting it under /mnt.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "models/nas_prepare.h"
#include "platform/context.h"
#include "platform/io.h"

namespace service {

// What a format may touch: a partition or whole device of the inventory (the last partition
// of that path), never of the system disk. RAID members are refused as unknown: the inventory
// lists an array, never its members. `partition` is null for a whole device without a
// partition of its path.
struct FormatTarget {
    const models::PartitionInfo* partition = nullptr;
};
platform::Result<FormatTarget> findFormatTarget(const std::vector<models::NasDiskInfo>& disks, const std::string& path,
                                                const std::string& notFound);

// The first partition of `path` that is not mounted, or null.
models::PartitionInfo* firstUnmounted(std::vector<models::NasDiskInfo>& disks, const std::string& path);

// The time the kernel is given to show a new file system before the disks are read again.
inline constexpr std::chrono::seconds kFormatSettle{3};

// Formats `path`, mounts it at /mnt/<naming script's name> and records it in fstab.
platform::Result<models::PartitionInfo> NasDiskPartitionFormatByDevicePath(
    const platform::Context& ctx, const std::string& path, std::chrono::steady_clock::duration settle = kFormatSettle);

// POST nas/disk/partition/format.
platform::Result<models::NasDiskPartitionFormatResponse> NasDiskPartitionFormat(const platform::Context& ctx,
                                                                                platform::io::Reader& body);

}  // namespace service
