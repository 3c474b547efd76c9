// The folders the guide offers on the router's partitions: for downloads, and for Docker's
// data root.
#pragma once

#include <string>
#include <vector>

#include "models/guide_download.h"
#include "models/nas_disk.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// A Docker data root wants a partition larger than this (bytes; equal is too small).
inline constexpr uint64_t kDockerMinPartitionBytes = 8589934592;

// MOUNT/download of every mounted partition in inventory order, except the system root,
// read-only ones, squashfs and swap.
std::vector<std::string> downloadPartitions(const std::vector<models::NasDiskInfo>& disks);
// MOUNT/docker of the same, except also ntfs, vfat and exfat, and partitions of at most
// kDockerMinPartitionBytes.
std::vector<std::string> dockerPartitions(const std::vector<models::NasDiskInfo>& disks);

// The lists of the inventory (getAllDisks); its error is returned.
platform::Result<models::GuideDownloadPartitionListResponse> GuideGetDownloadPartitionList(
    const platform::Context& ctx);
platform::Result<models::GuideDockerPartitionListResponse> GuideGetDockerPartitionList(const platform::Context& ctx);

}  // namespace service
