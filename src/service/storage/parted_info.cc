/*
 * Turns parted's colon-separated text into one disk record with its partitions. getPartedInfo
 * gathers the system sources and runs parted, then buildPartedInfo walks the lines: the device
 * line sets the table type and sector size that the later partition lines need. Named partitions
 * are completed through the probe, and mounted ones add to the disk's running totals.
 */
#include "service/storage/parted_info.h"

#include <algorithm>
#include <cctype>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/storage/output_text.h"
#include "utils/batch.h"
#include "utils/human.h"

namespace service {
namespace {

// Both key lists follow the order of parted's fields, since parsePartedInfo matches keys to fields
// by position.
const std::vector<std::string> kDeviceKeys{"path", "size", "type", "logic_sec", "phy_sec", "p_table", "model", "flags"};
const std::vector<std::string> kPartKeys{"number", "sec_start", "sec_end", "size", "fs", "tag_name", "flags"};

// "2048s" -> 2048
uint64_t sectors(std::string_view s) {
    if (s.ends_with('s')) s.remove_suffix(1);
    return parseCount(s);
}

// "^\d+:.+"
bool isPartitionLine(std::string_view line) {
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    // Something must follow the colon: "1:" is refused, "1:34s" is taken.
    return digits > 0 && digits + 1 < line.size() && line[digits] == ':';
}

}  // namespace

std::map<std::string, std::string> parsePartedInfo(const std::vector<std::string>& keys, std::string_view line) {
    std::map<std::string, std::string> out;
    // Creates each key with an empty value, so a short line, such as one for a free area, still
    // yields them all.
    for (const auto& k : keys) out[k];
    size_t i = 0;
    while (i < keys.size()) {
        size_t end = line.find_first_of(":;");
        // A last field without a delimiter is dropped: for two keys, "x:y" fills the first with
        // "x" and leaves the second empty.
        if (end == std::string_view::npos) break;
        out[keys[i++]] = std::string(line.substr(0, end));
        line.remove_prefix(end + 1);
    }
    return out;
}

std::string diskToPart(std::string_view disk, std::string_view number) {
    // A name such as md0 with number 1 gives md0p1. The empty check comes first because back()
    // needs at least one character.
    bool digitEnd = !disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()));
    return std::string(disk) + (digitEnd ? "p" : "") + std::string(number);
}

models::NasDiskInfo buildPartedInfo(const std::string& name, bool withFree, std::string_view partedOutput,
                                    const SystemSources& sources, DiskProbe& probe) {
    models::NasDiskInfo d;
    std::string table;
    uint64_t sectorSize = 0, sizeSum = 0, usedSum = 0;
    // The colon keeps sda from matching a line for /dev/sdaa.
    const std::string deviceLine = "/dev/" + name + ":";
    forEachLine(partedOutput, [&](std::string_view line) {
        if (line.starts_with(deviceLine)) {
            auto f = parsePartedInfo(kDeviceKeys, line);
            table = f["p_table"];
            sectorSize = parseCount(f["logic_sec"]);
            // Sizes come in logical sectors: "2048s" with 512-byte sectors gives 1048576 bytes.
            uint64_t size = sectors(f["size"]) * sectorSize;
            d.Path = f["path"];
            d.Name = name;
            d.PartLabelType = table == "msdos" ? "MBR" : platform::upperCase(table);
            d.VenderModel = f["model"];
            d.TranName = f["type"];
            d.SizeInt = std::to_string(size);
            d.Size = utils::ByteCountBinary(size);
            return true;
        }
        if (!isPartitionLine(line)) return true;
        auto f = parsePartedInfo(kPartKeys, line);
        models::PartitionInfo p{.Filesystem = f["fs"]};
        bool free = p.Filesystem == "free";
        // A free area gets no name, so the probe is not asked about it and markSystemDevice passes
        // over it.
        if (free) {
            if (!withFree) return true;
            p.Filesystem = "Free Space";
        } else if (table == "loop") {
            p.Name = name;  // a file system on the whole device
        } else {
            p.Name = diskToPart(name, f["number"]);
            p.Number = parseCount(f["number"]);
        }
        uint64_t size = 0;
        if (!f["size"].empty()) {
            size = sectors(f["size"]) * sectorSize;
            p.SizeInt = std::to_string(size);
            p.Total = utils::ByteCountBinary(size);
            p.SecStart = sectors(f["sec_start"]);
            p.SecEnd = sectors(f["sec_end"]);
        }
        p.IsRaidOn = f["flags"].find("raid") != std::string::npos;
        if (p.Filesystem.empty()) p.Filesystem = "No FileSystem";
        if (!p.Name.empty()) {
            p.MountPoint = probe.mountPoint(p.Name);
            p.Path = "/dev/" + p.Name;
            p.UUID = probe.uuidOf(p.Path);
        }
        if (!p.MountPoint.empty() && p.Filesystem != "swap") {
            auto u = probe.usage(p.Name);
            uint64_t used = parseCount(u.usedKiB) * 1024;
            p.Used = utils::ByteCountBinary(used);
            p.Usage = static_cast<uint32_t>(parseCount(u.percent));
            // The sums cover the mounted partitions read so far, and the disk's figures are
            // renewed after each one. Multiplying by 100 before dividing keeps the fraction: 3
            // used of 12 gives 25, while dividing first would give 0.
            sizeSum += size;
            usedSum += used;
            d.Usage = sizeSum == 0 ? 0 : static_cast<uint32_t>(usedSum * 100 / sizeSum);
            d.Total = utils::ByteCountBinary(sizeSum);
            d.Used = utils::ByteCountBinary(usedSum);
            fillPartStatus(probe, d, p, sources);
        }
        // Unlike fillPartStatus, this also runs for partitions that are not mounted.
        markSystemDevice(sources, d, p);
        // By now /rom has counted in the disk's totals and flags; only its own entry is left out.
        if (p.MountPoint == "/rom") return true;
        // The list stays unset when no partition is recorded, so readers test it before use.
        if (!d.Childrens) d.Childrens.emplace();
        d.Childrens->push_back(std::move(p));
        return true;
    });
    return d;
}

models::NasDiskInfo getPartedInfo(const platform::Context& ctx, const std::string& name, bool withFree) {
    SystemSources sources = readSystemSources(ctx);
    // Whatever it printed is read, failed or not: no device line means an unknown disk.
    std::string out =
        utils::BatchOutput(ctx, {"parted -s -m " + platform::shellQuote("/dev/" + name) + " unit s print free"}, 0)
            .first;
    CommandProbe probe(ctx);
    return buildPartedInfo(name, withFree, out, sources, probe);
}

}  // namespace service
