// Whole reads of files: the router's small system files (/proc, /sys,
// /etc/opkg, /usr/lib/opkg) and the store's configuration files.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// The whole file at router path `path` ("/proc/net/arp"), read under the
// system root. Errors are PathErrors naming `path` as the router names it:
// "open /proc/net/arp: no such file or directory", "read PATH: reason".
Result<std::string> readRouterFile(std::string_view path);

// The whole file at `path` as this process sees it, the system root already
// in it; errors are PathErrors naming that path.
Result<std::string> readWholeFile(const std::string& path);

}  // namespace platform
