/*
 * Builds the panel's disk list. getDiskForLCD shortens each inventory disk through lcdDiskOf, adds
 * the script's name on request, falls back to one statfs entry when the inventory is empty, and
 * sorts at the end. setCounts writes each size twice, as exact digits and as readable text, so the
 * two forms agree.
 */
#include "service/display/lcd_disks.h"

#include <sys/statfs.h>

#include <algorithm>
#include <charconv>

#include "platform/exec/exec.h"
#include "platform/sysroot.h"
#include "service/storage/disk_status.h"
#include "utils/human.h"
#include "utils/trim.h"

namespace service {
namespace {

// Text that is no decimal count gives 0.
uint64_t byteCount(const std::string& text) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check refuses a number with text behind it: "120 GB" stops at the space and gives 0,
    // not 120.
    return ec == std::errc() && end == text.data() + text.size() ? n : 0;
}

void setCounts(models::SimpleDiskInfo& d, uint64_t used, uint64_t total) {
    d.UsedInt = std::to_string(used);
    d.TotalInt = std::to_string(total);
    d.Used = utils::ByteCountDecimal(used);
    d.Total = utils::ByteCountDecimal(total);
}

}  // namespace

models::SimpleDiskInfo lcdDiskOf(const models::NasDiskInfo& disk) {
    models::SimpleDiskInfo d{.Name = disk.Name, .IsRoot = disk.IsSystemRoot, .UsedPercent = disk.Usage};
    setCounts(d, byteCount(disk.UsedInt), byteCount(disk.SizeInt));
    return d;
}

models::SimpleDiskInfo lcdRootEntry(uint64_t blockSize, uint64_t blocks, uint64_t blocksAvailable) {
    // The extra byte also keeps the divisor above zero when the statistics are all 0. With
    // 4096-byte blocks, 1000 in total and 250 available, total is 4096001, used is 3072001 and the
    // share is 75 percent. Blocks reserved for root count as used.
    uint64_t total = blockSize * blocks + 1;
    uint64_t used = blockSize * (blocks - blocksAvailable) + 1;
    models::SimpleDiskInfo d{.Name = "Root", .IsRoot = true, .UsedPercent = static_cast<int64_t>(used * 100 / total)};
    setCounts(d, used, total);
    return d;
}

void sortLcdDisks(std::vector<models::SimpleDiskInfo>& disks) {
    std::stable_sort(disks.begin(), disks.end(), [](const auto& a, const auto& b) {
        if (a.IsRoot != b.IsRoot) return a.IsRoot;
        return a.Name < b.Name;
    });
}

std::string getPhyCandidate(const platform::Context& ctx, const std::string& devicePath) {
    auto out = platform::exec::run(ctx, platform::exec::Command::args({"/usr/libexec/blockphy.sh", devicePath}));
    if (out.error) return {};
    return std::string(utils::trimByte(out.out, '\n'));
}

platform::Result<std::vector<models::SimpleDiskInfo>> getDiskForLCD(const platform::Context& ctx, bool withNaming) {
    auto status = getDisksStatus(ctx);
    if (!status) return tl::unexpected(status.error());
    std::vector<models::SimpleDiskInfo> disks;
    for (const auto& disk : status->Disks) {
        disks.push_back(lcdDiskOf(disk));
        // Runs the script once per disk, so naming costs one more process for each entry.
        if (withNaming) disks.back().PhyCandidate = getPhyCandidate(ctx, disk.Path);
    }
    if (disks.empty()) {
        struct statfs fs {};
        if (::statfs(platform::sysPath("/").c_str(), &fs) == 0)
            disks.push_back(lcdRootEntry(fs.f_bsize, fs.f_blocks, fs.f_bavail));
    }
    sortLcdDisks(disks);
    return disks;
}

}  // namespace service
