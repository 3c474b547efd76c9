/*
 * Prepares disks for data in two ways: one wipes a whole disk or array, the other adds a partition
 * in the free space at the end of a disk. Both check the request first, then change the disk, read
 * the table again to learn what now exists, mount it and commit the fstab entries. Each re-read
 * replaces the disk record, so pointers into its partition list do not outlive it. The steps are
 * not undone on failure: an error after the wipe leaves the disk erased.
 */
#include "service/storage/disk_init.h"

#include <chrono>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/core/startup.h"
#include "service/storage/all_disks.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"
#include "service/storage/parted_info.h"
#include "utils/batch.h"

namespace service {
namespace {

using namespace std::chrono_literals;
using models::NasDiskInfo;
using models::PartitionInfo;
using platform::fail;

// In sectors: with 512-byte sectors this is 1 MiB.
constexpr uint64_t kAlign = 2048;
// 16 MiB in 512-byte sectors: less is no use as a data partition.
constexpr uint64_t kMinSpanSectors = 16 * kAlign;

// Creates the list when the record has none, so callers can loop over it or test it for empty
// without a check of their own.
std::vector<PartitionInfo>& partitions(NasDiskInfo& d) {
    if (!d.Childrens) d.Childrens.emplace();
    return *d.Childrens;
}

// The name and path must name one disk or array of the inventory, and not the system disk:
// the table is read by name but the wipe goes to the path.
platform::Error checkWipeTarget(const platform::Context& ctx, const models::NasDiskInitDiskRequest& req) {
    // The cheap test comes first, so a mismatched request never costs an inventory read.
    if (req.Path != "/dev/" + req.Name) return platform::Error("disk not found");
    auto disks = getAllDisks(ctx);
    if (!disks) return disks.error();
    for (const auto& d : *disks)
        if (d.Name == req.Name && d.Path == req.Path && !d.IsSystemRoot) return {};
    // The system disk ends here too, with the same error as an unknown one.
    return platform::Error("disk not found");
}

// Mounts every unmounted partition under /mnt at the naming script's name and records it.
platform::Error mountNew(const platform::Context& ctx, NasDiskInfo& disk) {
    for (auto& p : partitions(disk)) {
        if (!isMounted(p.MountPoint)) {
            // The mount comes before the fstab entry, so a partition that does not mount gets no
            // entry. An error ends the loop, and partitions already handled stay mounted.
            std::string mountPoint = "/mnt/" + genMountPoint(ctx, lastElement(p.Path));
            if (auto e = mountDevice(ctx, p.Path, mountPoint)) return e;
            auto target = addFstab(ctx, p.UUID, mountPoint, false);
            if (!target) return target.error();
            p.MountPoint = mountPoint;
        }
        p.SecStart = 0;
        p.SecEnd = 0;
    }
    return {};
}

// The partition that mkpart was asked for, found by its sectors: a mkpart that succeeds
// without adding one must not leave the disk's existing last partition to be formatted.
PartitionInfo* partitionAt(NasDiskInfo& disk, const SectorSpan& span) {
    // Both ends must match exactly. The pointer refers into the disk's own list and is lost once
    // the record is assigned again.
    for (auto& p : partitions(disk))
        if (p.SecStart == span.start && p.SecEnd == span.end) return &p;
    return nullptr;
}

}  // namespace

std::optional<SectorSpan> endOfDiskSpan(uint64_t freeStart, uint64_t freeEnd) {
    // Keeps the unsigned subtraction below from wrapping round.
    if (freeEnd < 512) return std::nullopt;
    // The start rounds up and the end rounds down, so the span stays inside the area. For 1000 to
    // 100000 the start is 2048, and 99488 rounds down to 98304.
    SectorSpan s{(freeStart + kAlign - 1) / kAlign * kAlign, (freeEnd - 512) / kAlign * kAlign};
    // The order test must come first, since the difference is unsigned. A distance of exactly
    // 32768 sectors is still accepted.
    if (s.end < s.start || s.end - s.start < kMinSpanSectors) return std::nullopt;
    return s;
}

platform::Result<models::NasDiskInitDiskResponse> NasDiskInit(const platform::Context& ctx,
                                                              platform::io::Reader& body) {
    models::NasDiskInitDiskRequest req;
    if (auto e = getBody(req, body)) return fail(e);
    if (req.Name.empty() || req.Path.empty()) return fail("param missing");
    if (auto e = checkWipeTarget(ctx, req)) return fail(e);
    NasDiskInfo disk = getPartedInfo(ctx, req.Name, false);
    // The reader returns a record rather than an error, so a name that does not match is how a
    // failed read shows.
    if (disk.Name != req.Name) return fail("disk not found");
    // File systems must be unmounted before the wipe; one that stays busy stops the request while
    // the data is still whole.
    for (const auto& p : partitions(disk))
        if (isMounted(p.MountPoint))
            if (auto e = unmountPoint(ctx, p.MountPoint)) return fail(e);
    if (auto e = eraseDisk(ctx, req.Path)) return fail(e);
    // An array carries its file system directly, without a partition table, so it is formatted at
    // its own path.
    if (req.Name.starts_with("md")) {
        if (auto e = formatExt4(ctx, req.Path)) return fail(e);
    } else {
        if (auto e = makePartition(ctx, req.Path)) return fail(e);
        ctx.waitFor(3ms);
        // The earlier record describes the table that was just erased, so the new partition's path
        // has to come from a fresh read.
        disk = getPartedInfo(ctx, req.Name, false);
        if (partitions(disk).empty()) return fail("partition not found");
        for (const auto& p : partitions(disk)) {
            (void)unmountPath(ctx, p.Path);  // usually not mounted; a failure changes nothing
            if (auto e = formatExt4(ctx, p.Path)) return fail(e);
        }
    }
    ctx.waitFor(3ms);
    // Formatting gives a file system a new UUID, and mountNew records entries by UUID, so the
    // table is read once more.
    disk = getPartedInfo(ctx, req.Name, false);
    if (auto e = mountNew(ctx, disk)) return fail(e);
    // addFstab leaves its changes uncommitted; this makes them last.
    if (auto e = commitFstabAndBlockMount(ctx)) return fail(e);
    return models::NasDiskInitDiskResponse{.Result = std::move(disk)};
}

platform::Result<models::NasDiskInitDiskResponse> NasDiskInitRest(const platform::Context& ctx,
                                                                  platform::io::Reader& body) {
    models::NasDiskInitDiskRequest req;
    if (getBody(req, body)) return fail("获取参数失败");
    if (req.Name.empty() || req.Path.empty()) return fail("init rest disk, param missing");
    // parted writes to the path while the table is read by name: they must be one disk.
    if (req.Path != "/dev/" + req.Name) return fail("disk not found");
    NasDiskInfo disk = getPartedInfo(ctx, req.Name, true);
    if (disk.Name != req.Name) return fail("disk not found");
    log().Infoln("get disk" + req.Name);
    const auto& table = partitions(disk);
    if (table.empty()) return fail("partition table is corrupted");
    // Only the last entry counts: a gap between partitions is not used. The reference ends with
    // the next assignment to disk, which is why the span is held by value.
    const PartitionInfo& free = table.back();
    auto span = free.Filesystem == "Free Space" ? endOfDiskSpan(free.SecStart, free.SecEnd) : std::nullopt;
    if (!span) return fail("磁盘末尾没有足够的空闲空间");
    log().Infoln("创建分区");
    const std::string dev = platform::shellQuote(req.Path);
    const bool gpt = disk.PartLabelType == "GPT";
    if (gpt) {
        // When the backup GPT is not at the end of the disk, as after the disk has grown, parted
        // asks what to do; the piped words answer it.
        const std::string fix = "printf 'ok\\nfix\\n' | parted ---pretend-input-tty " + dev + " print";
        if (utils::BatchOutput(ctx, {fix}, 0).second) return fail("fix gpt table 报错" + fix);
    }
    // GPT takes a partition name here, MBR a partition type. The "s" suffix gives exact sectors,
    // as in 2048s 98304s, which the later lookup relies on. The ext4 word only sets the type and
    // creates no file system.
    const std::string mkpart = "parted -a optimal " + dev + " mkpart " + (gpt ? "\"UserData\"" : "\"primary\"") +
                               " ext4 " + std::to_string(span->start) + "s " + std::to_string(span->end) + "s";
    if (auto [out, err, e] = utils::BatchOutErr(ctx, {mkpart}, 0); e) return fail(err + out + "创建分区失败 " + mkpart);

    ctx.waitFor(2ms);
    disk = getPartedInfo(ctx, req.Name, false);
    PartitionInfo* made = partitionAt(disk, *span);
    if (!made) return fail("partition not found");
    // Old contents in these sectors may show up as a file system that already has an fstab entry;
    // its recorded target is then kept.
    bool keep = true;
    // Anything recognised as a file system is left unformatted.
    if (made->Filesystem == "No FileSystem") {
        log().Infoln("格式化分区");
        if (auto e = formatExt4(ctx, made->Path)) return fail(e);
        ctx.waitFor(2ms);
        disk = getPartedInfo(ctx, req.Name, false);
        // The assignment above replaced the list, so the old pointer must not be used.
        made = partitionAt(disk, *span);
        if (!made || made->Path.empty()) return fail("ex4格式化后未能获取到磁盘信息");
        keep = false;
    }
    PartitionInfo& part = *made;
    if (!part.Path.empty()) {
        log().Infoln("fstab挂载分区");
        std::string mountPoint = "/mnt/" + genMountPoint(ctx, lastElement(part.Path));
        (void)unmountPath(ctx, part.Path);
        // The entry comes before the mount here, because addFstab may return an older target and
        // the partition has to be mounted there.
        auto target = addFstab(ctx, part.UUID, mountPoint, keep);
        if (!target) return fail(target.error());
        if (auto e = mountDevice(ctx, part.Path, *target)) {
            (void)commitFstab(ctx);  // the entry still serves the next block mount
            return fail(e);
        }
        part.MountPoint = *target;
        if (auto e = commitFstabAndBlockMount(ctx)) return fail(e);
    }
    return models::NasDiskInitDiskResponse{.Result = std::move(disk)};
}

}  // namespace service
