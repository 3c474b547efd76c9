// Every disk and array: what the partition mount, format and sandbox operations choose from.
#pragma once

#include <vector>

#include "models/nas_disk.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The NAS disk list, then the RAID arrays. Without /proc/mdstat (no md driver) there are
// no arrays; any other failure of either list is the error.
platform::Result<std::vector<models::NasDiskInfo>> getAllDisks(const platform::Context& ctx);

}  // namespace service
