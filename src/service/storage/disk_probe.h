// What the disk list and the partition-table reader ask about a device beyond the
// listing they were given: mount points, UUIDs, usage, RAID membership and whether a
// mount point takes writes. `CommandProbe` asks the system; tests and the bench
// answer from recorded outputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"

namespace service {

// As df prints them: used and available KiB, and the percentage; empty when unknown.
struct PartitionUsage {
    std::string usedKiB;
    std::string availableKiB;
    std::string percent;
};

class DiskProbe {
public:
    virtual ~DiskProbe() = default;
    // Whether creating a file in the mount point fails.
    virtual bool readOnly(const std::string& mountPoint) = 0;
    // "Raid Member: " and the array's name when `name` or one of its partitions is an
    // array member; empty otherwise.
    virtual std::string raidMember(const std::string& name) = 0;
    // Where /dev/<name> is mounted, else its RAID membership text.
    virtual std::string mountPoint(const std::string& name) = 0;
    // The file-system UUID of a device path, empty when unknown.
    virtual std::string uuidOf(const std::string& path) = 0;
    virtual PartitionUsage usage(const std::string& name) = 0;
};

// Readers of the outputs the probe works from.

// `mdstat` is the text of /proc/mdstat. The member test compares whole names: `name`
// itself, or a partition of it (sda1 of sda, nvme0n1p1 of nvme0n1), never sdaa1 for sda.
std::string raidMemberIn(std::string_view mdstat, std::string_view name);
// From `mount` output: the first "/dev/<name> on <dir>", the dir up to a blank.
std::optional<std::string> mountPointIn(std::string_view mountOutput, std::string_view name);
// From `block info` output: the UUID="..." of the first line for `path`.
std::string uuidIn(std::string_view blockInfo, std::string_view path);
// From `df` output: the numbers of its first /dev/ line.
PartitionUsage usageIn(std::string_view dfOutput);

// Runs the commands under `ctx`. Outputs that every device shares (mount, block info,
// /proc/mdstat) are read once per probe, so a probe serves one call.
class CommandProbe : public DiskProbe {
public:
    explicit CommandProbe(const platform::Context& ctx) : ctx_(ctx) {}

    bool readOnly(const std::string& mountPoint) override;
    std::string raidMember(const std::string& name) override;
    std::string mountPoint(const std::string& name) override;
    std::string uuidOf(const std::string& path) override;
    PartitionUsage usage(const std::string& name) override;

private:
    const platform::Context& ctx_;
    std::optional<std::string> mdstat_;  // empty text when the file is missing
    std::optional<std::string> mounts_;
    std::optional<std::string> blockInfo_;
};

// The RAID membership of `name` from /proc/mdstat; empty when the file is missing.
std::string isRaidMember(std::string_view name);

}  // namespace service
