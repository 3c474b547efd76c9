// The disks as the front-panel display lists them: the NAS disk list in short, or the root
// file system alone when there is no disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/lcd.h"
#include "models/nas_disk.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// One disk of the NAS list, without its mount-point name.
models::SimpleDiskInfo lcdDiskOf(const models::NasDiskInfo& disk);

// The entry "Root" from the root file system's statistics (block size, block count, blocks
// free to unprivileged users). Both counts carry one byte more, as the display expects.
models::SimpleDiskInfo lcdRootEntry(uint64_t blockSize, uint64_t blocks, uint64_t blocksAvailable);

// System disks first, then by name in byte order.
void sortLcdDisks(std::vector<models::SimpleDiskInfo>& disks);

// The naming script's mount-point name for `devicePath`; empty when it fails.
std::string getPhyCandidate(const platform::Context& ctx, const std::string& devicePath);

// The list of the disk inventory, each disk with its mount-point name when `withNaming`;
// without a disk the root file system ("/" under the system root), or nothing when its
// statistics cannot be read. Fails when the inventory does.
platform::Result<std::vector<models::SimpleDiskInfo>> getDiskForLCD(const platform::Context& ctx, bool withNaming);

}  // namespace service
