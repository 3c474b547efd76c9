// Unpacking an archive file into a directory. Every entry name is resolved
// below the destination as request paths are, so whatever it says ("../x",
// "/etc/x") it lands inside; links, devices and FIFOs are passed over. Each
// file is written whole or not at all (replaceRegularFile), so an entry that
// fails leaves the file it would replace as it was, and a device or FIFO at
// an entry's name is never opened. The first failure ends the unpacking;
// what was unpacked before it stays.
#pragma once

#include <string>

#include "platform/error.h"

namespace filemanager {

enum class ArchiveKind { zip, tarGz, tarXz };

// Zip: files get mode 0666 less the umask, whatever the archive says, and a
// directory that cannot be made is passed over (its files then fail). Tar:
// files get the entry's permission bits less the umask; read only through
// the compressor the name promises, so a plain tar named .tgz is refused.
platform::Error unpackArchive(ArchiveKind kind, const std::string& archive, const std::string& destination);

}  // namespace filemanager
