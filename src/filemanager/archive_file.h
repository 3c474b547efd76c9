// Files that packing and unpacking write: each one whole or not at all.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace filemanager {

// Fills the new file through its descriptor; `st` is the new file's own metadata.
using FileFiller = std::function<platform::Error(int fd, const struct stat& st)>;

// Writes a file into a hidden temporary file beside `path` and renames it
// over `path` only once `fill` succeeded: a failure (a full disk, a damaged
// entry) leaves the old file as it was and no part of the new one. Only a
// regular file is replaced, a link followed to it; a device, FIFO or any
// other kind at `path` is refused unopened. A new file gets `newMode` less
// the umask, a replaced one keeps its mode and owner.
platform::Error replaceRegularFile(const std::string& path, mode_t newMode, const FileFiller& fill);

// Writes an unpacked entry at `path`. Where nothing is there yet the entry
// goes straight into a new file, which keeps what came before a failure (an
// entry cut short leaves exactly the part that was read); anything already
// there is replaced as replaceRegularFile does, so a failed entry leaves it as
// it was. A new file gets `newMode` less the umask.
platform::Error writeUnpackedFile(const std::string& path, mode_t newMode, const std::function<platform::Error(int fd)>& fill);

// Refuses an archive path that is one of the sources or lies inside one,
// also by way of links: packing would read its own output.
platform::Error checkPackTarget(const std::vector<std::string>& sources, const std::string& archive);

}  // namespace filemanager
