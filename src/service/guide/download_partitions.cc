/*
 * Turns the disk inventory into lists of suggested folders. Both lists come from one walk over
 * disks and partitions with a common set of exclusions, and each adds its own test and folder
 * name. The public calls fetch the inventory, apply one of the filters and wrap the list in a
 * response. Paths are just put together as text here; no folder is made or looked up.
 */
#include "service/guide/download_partitions.h"

#include <initializer_list>
#include <string_view>

#include "platform/strings.h"
#include "service/storage/all_disks.h"

namespace service {
namespace {

// The comparison is exact, letter case included.
bool oneOf(std::string_view s, std::initializer_list<std::string_view> set) {
    for (std::string_view v : set) {
        if (s == v) return true;
    }
    return false;
}

// SUFFIX after the mount point of every partition that `keep` takes, in inventory order.
template <class Keep>
std::vector<std::string> candidates(const std::vector<models::NasDiskInfo>& disks, std::string_view suffix, Keep keep) {
    std::vector<std::string> list;
    for (const auto& disk : disks) {
        // The partition list is optional, and a disk without one must be skipped before the
        // dereference below.
        if (!disk.Childrens) continue;
        for (const auto& p : *disk.Childrens) {
            // An empty mount point would turn into "/download" or "/docker" on the router's own
            // root file system.
            if (p.IsSystemRoot || p.IsReadOnly || p.MountPoint.empty() || oneOf(p.Filesystem, {"squashfs", "swap"}))
                continue;
            // A partition on /mnt/sda1 with the suffix "/download" gives /mnt/sda1/download.
            if (keep(p)) list.push_back(p.MountPoint + std::string(suffix));
        }
    }
    return list;
}

// `filter` maps the inventory to a list of paths. An inventory with no fitting partition is a
// success with an empty list, not an error.
template <class Filter>
platform::Result<models::ResultResponse<models::GuidePartitionListResponseResult>> listOf(const platform::Context& ctx,
                                                                                          Filter filter) {
    auto disks = getAllDisks(ctx);
    if (!disks) return platform::fail(disks.error());
    return models::ResultResponse<models::GuidePartitionListResponseResult>{
        .Result = models::GuidePartitionListResponseResult{filter(*disks)}};
}

}  // namespace

// Takes whatever passes the common exclusions, so an ntfs disk is offered here though not for
// Docker.
std::vector<std::string> downloadPartitions(const std::vector<models::NasDiskInfo>& disks) {
    return candidates(disks, "/download", [](const models::PartitionInfo&) { return true; });
}

std::vector<std::string> dockerPartitions(const std::vector<models::NasDiskInfo>& disks) {
    return candidates(disks, "/docker", [](const models::PartitionInfo& p) {
        // The size is text and is parsed as 64 bits, because the limit, 2 to the power of 33, does
        // not fit in 32.
        return !oneOf(p.Filesystem, {"ntfs", "vfat", "exfat"}) &&
               platform::parseUintValue(p.SizeInt, 64) > kDockerMinPartitionBytes;
    });
}

platform::Result<models::GuideDownloadPartitionListResponse> GuideGetDownloadPartitionList(
    const platform::Context& ctx) {
    return listOf(ctx, downloadPartitions);
}

platform::Result<models::GuideDockerPartitionListResponse> GuideGetDockerPartitionList(const platform::Context& ctx) {
    return listOf(ctx, dockerPartitions);
}

}  // namespace service
