// The archive routes: compress packs entries of one directory into a zip,
// tar.gz or tar.xz file; decompress unpacks an archive into the directory
// that holds it. Both take a JSON body and work while the request waits.
#pragma once

#include "filemanager/options.h"
#include "filemanager/reply.h"
#include "platform/io.h"

namespace filemanager {

// {"paths": [...], "target": "...", "format": "zip"|"tar.gz"|"tar.xz", "workdir": "..."}
Reply handleCompress(const Options& opts, platform::io::Reader& body);
// {"archive": "...", "target": "..."}; the reader follows the archive name's suffix.
Reply handleDecompress(const Options& opts, platform::io::Reader& body);

}  // namespace filemanager
