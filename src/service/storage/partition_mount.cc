/*
 * Mounts an existing partition where the user asks and records it in fstab, or proposes a mount
 * point for a device. A mount request is first cleaned and checked, then matched with the
 * inventory by path and UUID together. If the partition is mounted elsewhere it is unmounted, and
 * the inventory is read again to confirm that it is free. Only then is it mounted and recorded.
 */
#include "service/storage/partition_mount.h"

#include "service/core/request_body.h"
#include "service/storage/all_disks.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"

namespace service {
namespace {

using models::NasDiskInfo;
using models::PartitionInfo;
using platform::fail;

std::string trimBlanks(const std::string& s) {
    const char* blanks = " \t\n\v\f\r";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // For "  /mnt/a " the first kept character is at 2 and the last at 7, so 7 - 2 + 1 = 6
    // characters remain.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The last partition (first = false) or the first unmounted one (first = true) of that path and UUID.
PartitionInfo* findPartition(std::vector<NasDiskInfo>& disks, const models::NasDiskPartitionMountRequest& req,
                             bool firstUnmounted) {
    PartitionInfo* found = nullptr;
    for (auto& d : disks) {
        if (!d.Childrens) continue;
        for (auto& p : *d.Childrens) {
            // Both must match: after a reformat the path may be the same while the UUID differs,
            // and such a request finds nothing.
            if (p.Path != req.Path || p.UUID != req.UUID) continue;
            if (!firstUnmounted) {
                found = &p;
            } else if (!isMounted(p.MountPoint)) {
                return &p;
            }
        }
    }
    return found;
}

}  // namespace

platform::Result<models::NasDiskPartitionMountResponse> NasDiskPartitionMount(const platform::Context& ctx,
                                                                              platform::io::Reader& body) {
    models::NasDiskPartitionMountRequest req;
    if (auto e = getBody(req, body)) return fail(e);
    // Trimming comes before the checks, so the text they accept is exactly the one mounted,
    // recorded and returned.
    req.MountPoint = trimBlanks(req.MountPoint);
    // The length test refuses "/" alone and the empty text; "mnt/a" fails for its missing slash.
    if (req.MountPoint.size() <= 1 || !req.MountPoint.starts_with('/'))
        return fail("挂载点必须以/开头且至少一级目录，例如/mnt/mydata");
    if (!mountPointAllowed(req.MountPoint)) return fail("挂载点不合法");
    auto disks = getAllDisks(ctx);
    if (!disks) return fail(disks.error());
    // Mounted partitions are accepted in this first search, because the next step unmounts what it
    // finds.
    const PartitionInfo* p = findPartition(*disks, req, false);
    if (!p) return fail("partition not found");
    if (isMounted(p->MountPoint))
        if (auto e = unmountPoint(ctx, p->MountPoint)) return fail(e);

    // The new list replaces the one p points into, so p must not be used after this.
    disks = getAllDisks(ctx);
    if (!disks) return fail(disks.error());
    // A partition that still shows a mount point is not returned here, which ends the request
    // before anything is mounted.
    PartitionInfo* fresh = findPartition(*disks, req, true);
    if (!fresh) return fail("partition format error ");
    if (auto e = mountDevice(ctx, req.Path, req.MountPoint)) return fail(e);
    if (auto recorded = addFstab(ctx, fresh->UUID, req.MountPoint, false); !recorded) return fail(recorded.error());
    if (auto e = commitFstabAndBlockMount(ctx)) return fail(e);
    fresh->MountPoint = req.MountPoint;
    return models::NasDiskPartitionMountResponse{.Result = *fresh};
}

platform::Result<models::NasDiskMountPointResponse> NasDiskMountPoint(const platform::Context& ctx,
                                                                      const std::string& path) {
    return models::NasDiskMountPointResponse{
        .Result = models::NasDiskMountPointResponseResult{"/mnt/" + genMountPoint(ctx, lastElement(path))}};
}

platform::Result<models::NasDiskMountPointResponse> PostNasDiskMountPoint(const platform::Context& ctx,
                                                                          platform::io::Reader& body) {
    models::NasDiskMountPointRequest req;
    if (auto e = getBody(req, body)) return fail(e);
    return NasDiskMountPoint(ctx, req.Path);
}

}  // namespace service
