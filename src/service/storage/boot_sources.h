// Which block devices carry the running system and the container storage.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/context.h"

namespace service {

// The sources findmnt names for /overlay, /rom, /boot and /, in that order; a failed
// lookup adds nothing, an empty answer adds an empty text.
std::vector<std::string> getBootParts(const platform::Context& ctx);

// The device holding the container data root, or "NOTFOUND".
std::string getDockerPart(const platform::Context& ctx);

// Kernel names of the devices under /, /rom, /overlay and /boot, found by device numbers
// (a loop device by the file behind it), each with the disk it is a partition of. This
// catches what findmnt's text misses, such as /dev/root.
std::set<std::string> systemDeviceNames();

}  // namespace service
