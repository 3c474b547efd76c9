/*
 * Runs lsblk once and turns its JSON into flat records: a root for the device and a list of what
 * lies on it. Devices with a partition table and devices formatted as a whole come out in the same
 * shape, so later code needs no special case. Counts are brought to uint64_t, whatever form the
 * listing gave them.
 */
#include "service/storage/lsblk_listing.h"

#include <charconv>

#include "platform/json/json.h"
#include "platform/strings.h"
#include "utils/batch.h"
#include "utils/human.h"
#include "utils/trim.h"

namespace service {
namespace {

// The -b option makes sizes plain byte counts; without it they would be text such as "1.8T", which
// does not fit the integer size field.
constexpr const char* kLsblk =
    "lsblk --output NAME,MOUNTPOINT,UUID,RO,SIZE,TYPE,FSTYPE,FSSIZE,FSUSED,FSUSE%,VENDOR,MODEL,PATH,PTTYPE,TRAN,SERIAL,"
    "LABEL --json -b";

std::string_view trimBlanks(std::string_view s) { return utils::trimByte(s, ' '); }

std::string displayName(const LsblkNasDisk& d) {
    // A serial number alone makes no display name.
    if (d.Vendor.empty() && d.Model.empty()) return {};
    std::string joined = std::string(trimBlanks(d.Vendor)) + " " + std::string(trimBlanks(d.Model)) + " " +
                         std::string(trimBlanks(d.Serial));
    // The outer trim removes the blank that an empty vendor or serial leaves at the ends.
    return std::string(trimBlanks(joined));
}

DiskInfoChildren childOf(const LsblkNasDisk& d) {
    return DiskInfoChildren{.Name = d.Name,
                            .Mountpoint = d.MountPoint,
                            .UUID = d.UUID,
                            .SizeInt = d.Size,
                            .FSType = d.Fstype,
                            .Fsused = toUint64(d.Fsused),
                            .Path = d.Path,
                            .Label = d.Label};
}

}  // namespace

uint64_t toUint64(const platform::json::Value& v) {
    if (v.is_uint64()) return v.get_uint64();
    if (v.is_int64()) return static_cast<uint64_t>(v.get_int64());
    // 12.7 becomes 12, while NaN fails the comparison below and gives 0.
    if (v.is_double()) {
        double d = v.get_double();
        // Out of range has no defined conversion; such a count means nothing here.
        if (!(d > -1.0) || d >= 18446744073709551616.0) return 0;
        return static_cast<uint64_t>(d);
    }
    if (v.is_string()) {
        std::string_view s = v.get_string();
        uint64_t n = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        // The whole text must be a number that fits: "12G", "-1" and 2 to the power 64 all give 0.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return 0;
        return n;
    }
    return 0;
}

platform::Result<std::vector<DiskInfo>> parseDiskInfo(std::string_view listing) {
    LsblkNasDisks disks;
    if (platform::Error e = platform::json::unmarshal(listing, disks)) return platform::fail(e);
    std::vector<DiskInfo> out;
    out.reserve(disks.Blockdevices.size());
    for (const auto& d : disks.Blockdevices) {
        // Only swap in use on a whole device is skipped here; swap partitions stay among the
        // children.
        if (d.Fstype == "swap" && d.MountPoint == "[SWAP]") continue;
        DiskInfo info;
        info.Root = DiskInfoRoot{.Name = d.Name,
                                 .DisplayName = displayName(d),
                                 .Path = d.Path,
                                 .PType = platform::upperCase(d.Pttype == "dos" ? "mbr" : d.Pttype),
                                 .TranName = d.Tran,
                                 .SizeIntStr = std::to_string(d.Size),
                                 .SizeStr = utils::ByteCountBinary(d.Size),
                                 .Type = d.Type};
        // One level only: what lies on a partition, such as an array built from it, is not carried
        // over.
        for (const auto& c : d.Childs) info.Children.push_back(childOf(c));
        // A file system on the whole device is listed as its own single partition.
        if ((!d.Fstype.empty() || !d.MountPoint.empty()) && d.Pttype.empty()) {
            // An unpartitioned sdb with ext4 gets one child, also named sdb, with the same path
            // and size.
            info.Root.PType = "LOOP";
            info.Children.push_back(childOf(d));
        }
        out.push_back(std::move(info));
    }
    return out;
}

platform::Result<std::vector<DiskInfo>> getDiskInfo(const platform::Context& ctx) {
    auto [out, err] = utils::BatchOutput(ctx, {kLsblk}, 10);
    if (err) return platform::fail(err);
    return parseDiskInfo(out);
}

}  // namespace service
