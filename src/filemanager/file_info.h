// One entry of a directory listing, and the text its names are ordered by.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/record.h"

namespace filemanager {

struct FileInfo {
    std::string Name;
    int64_t Size = 0;     // the entry's own size; a link's is its target text's length
    int64_t ModTime = 0;  // whole seconds since 1970
    bool IsDir = false;   // for a link: its target is a directory
    bool IsSymlink = false;
    std::string LinkTarget;
    std::string Mode;  // "drwxr-xr-x"
    std::string Owner;
    std::string Group;
};

// "-rw-r--r--" from the entry's own nine permission bits; "d" for a directory
// (a link's target counts), then "l" for a link over that.
std::string modeText(mode_t mode, bool isDir, bool isSymlink);

// Lower-cased for comparing names: full Unicode case mapping of valid UTF-8,
// each invalid byte as U+FFFD.
std::string lowerName(std::string_view name);
// The same, appended to `out`.
void appendLower(std::string& out, std::string_view name);

}  // namespace filemanager

template <>
constexpr auto platform::json::fields<filemanager::FileInfo>() {
    using T = filemanager::FileInfo;
    return std::tuple{field("name", &T::Name),
                      field("size", &T::Size),
                      field("modtime", &T::ModTime),
                      field("isdir", &T::IsDir),
                      field("issymlink", &T::IsSymlink),
                      field("linktarget", &T::LinkTarget, omitempty),
                      field("mode", &T::Mode, omitempty),
                      field("owner", &T::Owner, omitempty),
                      field("group", &T::Group, omitempty)};
}
