// Tar headers in the ustar layout, with a PAX extended header before one
// whose fields do not fit it (a long or non-ASCII name, link target or
// owner name, a large id, size or time). Directory names are written as
// given, with no trailing slash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace filemanager {

struct TarHeader {
    std::string_view name;
    std::string_view linkName;  // a symbolic link's target
    char type = '0';            // '0' file, '2' link, '3' character and '4' block device, '5' directory, '6' FIFO
    int64_t mode = 0;           // permission, set-user-ID, set-group-ID and sticky bits
    int64_t uid = 0;
    int64_t gid = 0;
    int64_t size = 0;
    int64_t mtime = 0;  // whole seconds
    std::string_view userName;
    std::string_view groupName;
    int64_t devMajor = 0;
    int64_t devMinor = 0;
};

// Appends the header's blocks to `out` (whose space is kept for the next one).
void appendTarHeader(std::string& out, const TarHeader& header);

}  // namespace filemanager
