// Whole-disk preparation: wipe and one partition (or a whole-array file system), and a
// new partition in the free space at the end of a disk.
#pragma once

#include <cstdint>
#include <optional>

#include "models/nas_prepare.h"
#include "platform/context.h"
#include "platform/io.h"

namespace service {

// POST nas/disk/init/. Wipes only a disk or array of the inventory that is not the system
// disk, and only when the path is /dev/ + its name.
platform::Result<models::NasDiskInitDiskResponse> NasDiskInit(const platform::Context& ctx, platform::io::Reader& body);

// POST nas/disk/initrest/.
platform::Result<models::NasDiskInitDiskResponse> NasDiskInitRest(const platform::Context& ctx,
                                                                  platform::io::Reader& body);

// The first and last sector of a partition in the free area [freeStart, freeEnd]: both on
// multiples of 2048, the end 512 sectors off the area's end. None when it would be smaller
// than the least size a data partition is made with.
struct SectorSpan {
    uint64_t start;
    uint64_t end;
};
std::optional<SectorSpan> endOfDiskSpan(uint64_t freeStart, uint64_t freeEnd);

}  // namespace service
