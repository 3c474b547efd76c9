/*
 * Builds the disk list shown to the user from one lsblk listing. Each device of type disk becomes
 * a record with its partitions, and the sums are taken over all of them before small or internal
 * ones are hidden. A disk may then be dropped altogether, depending on its size, its RAID
 * membership and whether it carries the system. SMART marks come last, so only disks that made the
 * list are queried.
 */
#include "service/storage/disk_status.h"

#include "service/storage/output_text.h"
#include "service/storage/smart_config.h"
#include "service/storage/smart_info.h"
#include "utils/human.h"

namespace service {
namespace {

constexpr uint64_t kMinPartition = 64ull << 20;  // smaller ones show only when they carry the system
// Applies to disks without the system; smaller ones are left out.
constexpr uint64_t kMinDisk = 1000000000;
// Unallocated space must be larger than this, 1 GiB, to get an entry.
constexpr uint64_t kFreeShown = 1ull << 30;

// Rounds down, so 1 of 3 gives 33. A total of zero gives 0 instead of a division by zero.
uint32_t percent(uint64_t used, uint64_t total) { return total == 0 ? 0 : static_cast<uint32_t>(used * 100 / total); }

models::PartitionInfo partitionOf(const DiskInfoChildren& c) {
    std::string fs = c.FSType;
    // Without a type, the mount point decides: a mounted partition must hold something, so it is
    // "unknown" rather than "No FileSystem", the text that disk preparation takes as leave to
    // format.
    if (fs.empty()) fs = c.Mountpoint.empty() ? "No FileSystem" : "unknown";
    return models::PartitionInfo{.Filesystem = fs,
                                 .MountPoint = c.Mountpoint,
                                 .Name = c.Name,
                                 .Path = c.Path,
                                 .SizeInt = std::to_string(c.SizeInt),
                                 .Total = utils::ByteCountBinary(c.SizeInt),
                                 .Usage = percent(c.Fsused, c.SizeInt),
                                 .Used = utils::ByteCountBinary(c.Fsused),
                                 .UUID = c.UUID};
}

// The disk's record, or nothing when it is left out of the list.
std::optional<models::NasDiskInfo> diskOf(const DiskInfo& dev, const SystemSources& sources, DiskProbe& probe) {
    models::NasDiskInfo d{.Childrens = std::vector<models::PartitionInfo>{},
                          .IsExternalDisk = !dev.Root.TranName.empty(),
                          .Name = dev.Root.Name,
                          .PartLabelType = dev.Root.PType,
                          .Path = dev.Root.Path,
                          .Size = dev.Root.SizeStr,
                          .SizeInt = dev.Root.SizeIntStr,
                          .TranName = dev.Root.TranName,
                          .VenderModel = dev.Root.DisplayName};
    uint64_t sizeSum = 0, usedSum = 0;
    for (const auto& c : dev.Children) {
        auto p = partitionOf(c);
        // Active swap has "[SWAP]" as its mount text, which is no directory to examine.
        if (!c.Mountpoint.empty() && p.Filesystem != "swap") fillPartStatus(probe, d, p, sources);
        markSystemDevice(sources, d, p);
        // Counted before the filter below, so hidden partitions are not taken for free space
        // later.
        sizeSum += c.SizeInt;
        usedSum += c.Fsused;
        // The system mark lifts only the size limit; kernel and /rom partitions are hidden even
        // when they have it. The mark must therefore be set before this test.
        if (c.Label == "kernel" || c.Mountpoint == "/rom" || (!p.IsSystemRoot && c.SizeInt < kMinPartition)) continue;
        d.Childrens->push_back(std::move(p));
    }
    // Only sets the flag and never clears it, so a mark made earlier stays.
    if (sources.systemDevices.contains(d.Name)) d.IsSystemRoot = true;
    uint64_t size = parseCount(d.SizeInt);
    if (d.IsSystemRoot) {
        // Covers a device whose single file system was hidden above, such as one mounted at /rom:
        // nothing is left to show.
        if (d.PartLabelType == "LOOP" && d.Childrens->empty()) return std::nullopt;
    } else if (size < kMinDisk || !probe.raidMember(d.Name).empty()) {
        return std::nullopt;  // array members show in the RAID list
    }
    d.Used = utils::ByteCountBinary(usedSum);
    d.UsedInt = std::to_string(usedSum);
    // The total is the sum of the partitions, not the size of the disk.
    d.Total = utils::ByteCountBinary(sizeSum);
    d.Usage = percent(usedSum, sizeSum);
    // The first comparison protects the unsigned subtraction. A 32 GiB system disk with 2 GiB in
    // partitions gets a 30 GiB entry, which has no path because no device stands behind it.
    if (d.IsSystemRoot && size > sizeSum && size - sizeSum > kFreeShown) {
        d.Childrens->push_back(models::PartitionInfo{.Filesystem = "Free Space",
                                                     .Name = "Free Space",
                                                     .SizeInt = std::to_string(size - sizeSum),
                                                     .Total = utils::ByteCountBinary(size - sizeSum)});
    }
    return d;
}

}  // namespace

models::NasDiskStatusResponseResult buildDisksStatus(const std::vector<DiskInfo>& devices, const SystemSources& sources,
                                                     DiskProbe& probe) {
    models::NasDiskStatusResponseResult out;
    for (const auto& dev : devices) {
        if (dev.Root.Type != "disk") continue;
        if (auto d = diskOf(dev, sources, probe)) out.Disks.push_back(std::move(*d));
    }
    return out;
}

void markSmartWarnings(const platform::Context& ctx, std::vector<models::NasDiskInfo>& disks) {
    auto config = readSmartConfig(ctx);
    // Without a device list or with monitoring switched off, the flags stay as they were.
    if (!config || !config->Global.Enable || !config->Devices) return;
    for (auto& d : disks) {
        for (const auto& dev : *config->Devices) {
            if (dev.DevicePath != d.Path) continue;
            // Any other health text sets the warning, an empty one included.
            d.SmartWarning = getSmartInfo(ctx, d.Name).Health != "PASSED";
            // The first entry for a path decides, so each disk is queried at most once.
            break;
        }
    }
}

platform::Result<models::NasDiskStatusResponseResult> getDisksStatus(const platform::Context& ctx) {
    SystemSources sources = readSystemSources(ctx);
    auto devices = getDiskInfo(ctx);
    if (!devices) return platform::fail(devices.error());
    // A fresh probe for each call keeps its stored outputs from going stale between requests.
    CommandProbe probe(ctx);
    auto result = buildDisksStatus(*devices, sources, probe);
    markSmartWarnings(ctx, result.Disks);
    return result;
}

platform::Result<models::NasDiskStatusResponse> GetNasDiskStatus(const platform::Context& ctx) {
    auto result = getDisksStatus(ctx);
    if (!result) return platform::fail(result.error());
    return models::NasDiskStatusResponse{.Result = std::move(*result)};
}

}  // namespace service
