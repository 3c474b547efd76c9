// The system, container and read-only flags of a mounted partition and its disk.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "models/nas_disk.h"
#include "platform/context.h"
#include "service/storage/disk_probe.h"

namespace service {

// Where the running system and the container storage live, gathered once per call.
struct SystemSources {
    std::vector<std::string> bootParts;   // findmnt's sources of /overlay, /rom, /boot, /
    std::string dockerPart;               // or "NOTFOUND"
    std::set<std::string> systemDevices;  // by device numbers, see systemDeviceNames
};

SystemSources readSystemSources(const platform::Context& ctx);

// The read-only probe, then the flags by findmnt's sources. Runs for mounted partitions.
void fillPartStatus(DiskProbe& probe, models::NasDiskInfo& disk, models::PartitionInfo& part,
                    const SystemSources& sources);

// The flags by device numbers: a partition (or whole-disk file system) named there
// marks itself and its disk.
void markSystemDevice(const SystemSources& sources, models::NasDiskInfo& disk, models::PartitionInfo& part);

}  // namespace service
