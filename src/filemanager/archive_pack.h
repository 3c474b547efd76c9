// Packing entries into an archive file. Entry names are the entries' paths
// relative to each source's parent, so they begin with the source's own name.
// An archive path that is a source or lies inside one is refused. The archive
// is written whole or not at all (replaceRegularFile): the first failure ends
// the packing, and a file of that name keeps its old content.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace filemanager {

// Zip, every entry stored with Deflate and a header that carries only its
// name: no time, no mode bits. Directories get no entry; a symbolic link is
// followed and its target's content stored under the link's name. FIFOs,
// sockets and devices are passed over: reading them could wait without end.
platform::Error compressToZip(const std::vector<std::string>& sources, const std::string& archive);

enum class TarCompression { gzip, xz };

// Tar (ustar headers, PAX where a field does not fit) through gzip (level 6)
// or XZ (its default preset). Headers come from each entry's own metadata;
// a symbolic link is stored with its target; a socket ends the packing.
platform::Error compressToTar(const std::vector<std::string>& sources, const std::string& archive,
                              TarCompression compression);

}  // namespace filemanager
