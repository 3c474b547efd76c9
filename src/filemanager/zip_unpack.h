// Unpacking a zip archive: minizip reads its central directory, which gives
// each entry's name as stored (a backslash is part of a name, not a folder
// separator), its method and its attributes; the content is read and
// inflated here, with one inflater and one pair of buffers for the archive.
#pragma once

#include <string>

#include "platform/error.h"

namespace filemanager {

// The entries of the zip archive open at `fd`, in central-directory order,
// into `destination`. Directories are made (a failure passed over); every
// other entry, a link included, becomes a regular file of mode 0666 less the
// umask holding the entry's content. Only Store and Deflate are read.
platform::Error unpackZip(int fd, const std::string& destination);

}  // namespace filemanager
