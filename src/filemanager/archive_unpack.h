// Unpacking an archive file into a directory. Every entry name is resolved
// below the destination as request paths are, so whatever it says ("../x",
// "/etc/x") it lands inside. A file that exists is replaced whole or not at
// all (replaceRegularFile), so an entry that fails leaves it as it was, and a
// device or FIFO at an entry's name is never opened; a new file keeps what
// was read of its entry before a failure. The first failure ends the
// unpacking; what was unpacked before it stays.
#pragma once

#include <string>

#include "platform/error.h"

namespace filemanager {

enum class ArchiveKind { zip, tarGz, tarXz };

// Zip (zip_unpack.h): files get mode 0666 less the umask, whatever the
// archive says, a link's entry included, and a directory that cannot be made
// is passed over (its files then fail). Tar: files get the entry's permission
// bits less the umask; links, devices and FIFOs are passed over; read only
// through the compressor the name promises, so a plain tar named .tgz is
// refused.
platform::Error unpackArchive(ArchiveKind kind, const std::string& archive, const std::string& destination);

}  // namespace filemanager
