// One disk or array by its partition table, from parted's machine output in sectors.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/nas_disk.h"
#include "platform/context.h"
#include "service/storage/disk_probe.h"
#include "service/storage/part_status.h"

namespace service {

// The fields of one line of parted's machine output, each ended by ':' or ';', given to
// `keys` in order; missing keys read as empty.
std::map<std::string, std::string> parsePartedInfo(const std::vector<std::string>& keys, std::string_view line);

// "p" goes between a name ending in a digit and the number: sda1, nvme0n1p1.
std::string diskToPart(std::string_view disk, std::string_view number);

// The record from parted's output for /dev/<name>; `withFree` lists the free areas as
// "Free Space". No device line: a record with an empty name.
models::NasDiskInfo buildPartedInfo(const std::string& name, bool withFree, std::string_view partedOutput,
                                    const SystemSources& sources, DiskProbe& probe);

// Runs parted and asks the system about each partition. Never fails: an unknown disk
// gives a record with an empty name.
models::NasDiskInfo getPartedInfo(const platform::Context& ctx, const std::string& name, bool withFree);

}  // namespace service
