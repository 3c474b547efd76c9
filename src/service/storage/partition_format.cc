/*
 * Puts a new ext4 file system on a device from the disk inventory and mounts it permanently. The
 * inventory is read twice: first to find and check the target, then, after unmounting, formatting
 * and a wait, to get the partition's new state. The UUID from the second reading goes into fstab
 * together with the mount point. Each step returns its error at once, so later steps can rely on
 * the earlier ones.
 */
#include "service/storage/partition_format.h"

#include "service/core/request_body.h"
#include "service/storage/all_disks.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"

namespace service {
using models::NasDiskInfo;
using models::PartitionInfo;
using platform::fail;

platform::Result<FormatTarget> findFormatTarget(const std::vector<NasDiskInfo>& disks, const std::string& path,
                                                const std::string& notFound) {
    const NasDiskInfo* owner = nullptr;
    const PartitionInfo* partition = nullptr;
    for (const auto& d : disks) {
        // A path can match the disk itself, one of its partitions, or both when the file system
        // fills the whole device.
        if (d.Path == path) owner = &d;
        if (!d.Childrens) continue;
        for (const auto& p : *d.Childrens) {
            if (p.Path != path) continue;
            partition = &p;
            owner = &d;
        }
    }
    if (!owner) return fail(notFound);
    // One system partition marks its whole disk, so the other partitions of that disk are refused
    // as well.
    if (owner->IsSystemRoot || (partition && partition->IsSystemRoot)) return fail("cannot format the system disk");
    return FormatTarget{partition};
}

PartitionInfo* firstUnmounted(std::vector<NasDiskInfo>& disks, const std::string& path) {
    for (auto& d : disks) {
        if (!d.Childrens) continue;
        for (auto& p : *d.Childrens)
            if (p.Path == path && !isMounted(p.MountPoint)) return &p;
    }
    return nullptr;
}

platform::Result<PartitionInfo> NasDiskPartitionFormatByDevicePath(const platform::Context& ctx,
                                                                   const std::string& path,
                                                                   std::chrono::steady_clock::duration settle) {
    auto disks = getAllDisks(ctx);
    if (!disks) return fail(disks.error());
    auto target = findFormatTarget(*disks, path, "partition not found: " + path);
    if (!target) return fail(target.error());
    // A null partition means a whole device without an entry of its own, so there is no mount
    // point to release.
    if (target->partition && isMounted(target->partition->MountPoint))
        if (auto e = unmountPoint(ctx, target->partition->MountPoint)) return fail(e);
    if (auto e = formatExt4(ctx, path)) return fail(e);
    ctx.waitFor(settle);

    // This replaces the list that target->partition points into, so target must not be used from
    // here on.
    disks = getAllDisks(ctx);
    if (!disks) return fail(disks.error());
    PartitionInfo* p = firstUnmounted(*disks, path);
    if (!p) return fail("partition format error");
    std::string mountPoint = "/mnt/" + genMountPoint(ctx, lastElement(path));
    if (auto e = mountDevice(ctx, path, mountPoint)) return fail(e);
    // The entry is added only after the mount has worked; a failed mount records nothing.
    if (auto recorded = addFstab(ctx, p->UUID, mountPoint, false); !recorded) return fail(recorded.error());
    if (auto e = commitFstabAndBlockMount(ctx)) return fail(e);
    // The inventory was read before the mount, so the new place is filled in by hand for the
    // reply.
    p->MountPoint = mountPoint;
    return *p;
}

platform::Result<models::NasDiskPartitionFormatResponse> NasDiskPartitionFormat(const platform::Context& ctx,
                                                                                platform::io::Reader& body) {
    models::NasDiskPartitionFormatRequest req;
    if (auto e = getBody(req, body)) return fail(e);
    auto p = NasDiskPartitionFormatByDevicePath(ctx, req.Path);
    if (!p) return fail(p.error());
    return models::NasDiskPartitionFormatResponse{.Result = std::move(*p)};
}

}  // namespace service
