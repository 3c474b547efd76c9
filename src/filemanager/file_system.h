// File-system steps shared by the routes. Every descriptor is close-on-exec;
// nothing here opens a device, FIFO or socket, since opening one can block
// without end or act on hardware (a watchdog, a tape): a file is opened first
// as a bare path, and read only once that descriptor shows a regular file.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/io.h"

namespace filemanager {

using platform::UniqueFd;

// An entry's identity on disk: the same whatever path or link leads to it.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};
inline FileId idOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// "op path: reason", the text of a failed call on a path.
platform::Error pathError(std::string_view op, const std::string& path, int err);

// Creates `path` and its missing parents; an existing directory is fine.
platform::Error mkdirAll(const std::string& path, mode_t perm);
// Removes `path` and everything below it without following links; a missing
// entry counts as removed.
platform::Error removeAll(const std::string& path);
// Removes a file, a link itself, or an empty directory.
platform::Error removeEntry(const std::string& path);
// Renames, replacing a file at `to` but never a directory.
platform::Error renameEntry(const std::string& from, const std::string& to);

// The names in a directory, kept in one text: a large directory costs a few
// allocations instead of one per name.
class DirNames {
public:
    size_t size() const { return slots_.size(); }
    std::string_view operator[](size_t i) const { return {text_.data() + slots_[i].offset, slots_[i].size}; }
    // The name as a path argument: each name is followed by a NUL in the text.
    const char* cString(size_t i) const { return text_.data() + slots_[i].offset; }
    void add(std::string_view name);
    // Drops the names `drop` is true for; the rest keep their order.
    template <class Pred>
    void eraseIf(Pred drop) {
        std::erase_if(slots_, [&](const Slot& s) { return drop(std::string_view(text_.data() + s.offset, s.size)); });
    }

private:
    struct Slot {
        size_t offset;
        size_t size;
    };
    std::string text_;
    std::vector<Slot> slots_;
};

// The names in a directory, "." and ".." left out, in no particular order.
platform::Result<DirNames> readDirNames(int dirFd);

// Opens `path` (links followed) without opening the file itself (O_PATH): no
// device's or FIFO's open runs, and the descriptor's metadata tells what it is.
platform::Result<UniqueFd> openPath(const std::string& path, struct stat& st);
// Opens for reading the regular file that `pathFd` (from openPath, whose
// metadata is `st`) refers to; any other kind is refused unopened.
platform::Result<UniqueFd> reopenRegular(int pathFd, const struct stat& st, const std::string& path);
// Both: a regular file (links followed) opened for reading.
platform::Result<UniqueFd> openRegular(const std::string& path, struct stat* st = nullptr);

// At most `limit` bytes from the current position.
platform::Result<std::string> readAtMost(int fd, size_t limit);
// Copies the reader to its end into `to`; the number of bytes written.
platform::Result<int64_t> copyInto(platform::io::Reader& from, platform::io::Writer& to);

}  // namespace filemanager
