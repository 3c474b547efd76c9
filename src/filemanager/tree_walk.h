// The walk that packing does over its sources: each source after the other,
// a directory before its contents, the names in a directory in byte order,
// symbolic links visited as themselves and never followed.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace filemanager {

struct WalkEntry {
    const std::string& path;  // absolute
    const std::string& name;  // relative to the source's parent, "/" between components
    const struct stat& st;    // the entry's own metadata (lstat)
};

// Calls `visit` for every entry; the first error, of the walk or of `visit`,
// ends it. An entry whose device and inode are `skip`'s (the archive being
// written) is passed over with everything below it.
platform::Error walkSources(const std::vector<std::string>& sources, const struct stat& skip,
                            const std::function<platform::Error(const WalkEntry&)>& visit);

}  // namespace filemanager
