// The commands that prepare and mount disks: each value from a request, the inventory or
// the naming script reaches the shell as one quoted word.
#pragma once

#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// "mkdir -p" the mount point unless it is a folder already, then mount the device on it.
platform::Error mountDevice(const platform::Context& ctx, const std::string& device, const std::string& mountPoint);
// umount by device path.
platform::Error unmountPath(const platform::Context& ctx, const std::string& path);
// umount by mount point: "-" is not mounted, /overlay is never let go.
platform::Error unmountPoint(const platform::Context& ctx, const std::string& mountPoint);
// Zeroes the first 32 MiB and writes an empty GPT label.
platform::Error eraseDisk(const platform::Context& ctx, const std::string& device);
// One partition from 16M to the end of the disk; `more` holds further parted commands for
// the same run (" set 1 raid on").
platform::Error makePartition(const platform::Context& ctx, const std::string& device, std::string_view more = {});
// mkfs.ext4 -F.
platform::Error formatExt4(const platform::Context& ctx, const std::string& device);

// The folder name under /mnt that the naming script gives the kernel name; "data_" + name
// when the script fails or its answer is no clean folder below /mnt that the mount rules allow.
std::string genMountPoint(const platform::Context& ctx, const std::string& kernelName);
// The last "/"-separated element.
std::string lastElement(const std::string& path);

// A partition is mounted when its mount point is neither empty nor "-".
bool isMounted(const std::string& mountPoint);

// Whether a mount point may be used: absolute, no "." or ".." element, not a system folder,
// no control character.
bool mountPointAllowed(const std::string& mountPoint);

}  // namespace service
