// The list route's reply text: a directory's entries as JSON, in listing order.
#pragma once

#include <string>

#include "filemanager/file_system.h"
#include "filemanager/user_db.h"

namespace filemanager {

// The entries `names` of `dirFd` as a JSON list of FileInfo records: directories
// (links to them included) first, then by name lower-cased, not stable; "null"
// when no entry is left. Each entry is built from its own metadata, and one that
// cannot be read (gone meanwhile) is left out. The text is built once, in
// order, into one buffer with room for the reply's line feed.
std::string listingJson(int dirFd, const DirNames& names, const UserDb& users);

}  // namespace filemanager
