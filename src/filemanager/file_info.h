// One entry of a directory listing, and the listing's order.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filemanager/user_db.h"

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

// The entry `name` in `dirFd`, from its own metadata (`own`, not following a link).
FileInfo fileInfoAt(int dirFd, std::string name, const struct stat& own, const UserDb& users);

// Directories (links to them included) first, then by name lower-cased; not stable.
void sortFiles(std::vector<FileInfo>& files);

// Lower-cased for comparing names: full Unicode case mapping of valid UTF-8,
// each invalid byte as U+FFFD.
std::string lowerName(std::string_view name);

// The keys in field order, empty text fields left out.
void appendFileInfoJson(std::string& out, const FileInfo& info);
// A JSON list of the entries; null when there are none.
std::string fileListJson(const std::vector<FileInfo>& files);

}  // namespace filemanager
