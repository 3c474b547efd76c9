/*
 * Creates, removes, renames, lists and reads files, turning errno into error texts. Removal works
 * on descriptors: removeAll opens the parent, and removeAt descends from there with names relative
 * to the directory it holds open, listing each level through readNames. Opening for reading takes
 * two steps: openPath gets a descriptor that only identifies the file, and reopenRegular turns it
 * into a readable one. The first descriptor must stay open until the second step is done.
 */
#include "filemanager/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "filemanager/request_path.h"

namespace filemanager {

using platform::errnoText;
using platform::Error;
using platform::fail;
using platform::Result;

namespace {

constexpr size_t kCopyChunk = 64 * 1024;

// The names in a directory into `out`; an errno on failure.
int readNames(int dirFd, DirNames& out) {
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and the
    // caller's dirFd stays usable. A duplicate shares the read position, hence the rewind.
    UniqueFd own(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    DIR* dir = ::fdopendir(own.get());
    if (!dir) return errno;
    (void)own.release();
    ::rewinddir(dir);
    int err = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared before each
        // call tells them apart.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) {
            err = errno;
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") out.add(name);
    }
    ::closedir(dir);
    return err;
}

// Removes `name` in `dirFd` and all below it; the first failure, after trying the rest.
int removeAt(int dirFd, const char* name) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) {
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
    }
    int first = 0;
    {
        // If the directory was swapped for a link since the fstatat, O_NOFOLLOW makes this fail
        // instead of emptying the link's target.
        UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return errno == ENOENT ? 0 : errno;
        // All names are read before the first removal, so no directory is changed while its stream
        // is being read.
        DirNames names;
        first = readNames(fd.get(), names);
        for (size_t i = 0; i < names.size(); ++i) {
            int err = removeAt(fd.get(), names.cString(i));
            if (err && !first) first = err;
        }
    }
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return 0;
    // A child's failure is the cause; the errno here would often be just ENOTEMPTY.
    return first ? first : errno;
}

}  // namespace

Error pathError(std::string_view op, const std::string& path, int err) {
    return platform::errorf("{} {}: {}", op, path, errnoText(err));
}

Error mkdirAll(const std::string& path, mode_t perm) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Error() : pathError("mkdir", path, ENOTDIR);
    std::string parent = parentDir(pathClean(path));
    // With only "/a" present, "/a/b/c" recurses to "/a/b" and then "/a", which exists, and the
    // directories are made on the way back.
    if (parent != "/" && parent != "." && parent != path) {
        if (Error e = mkdirAll(parent, perm)) return e;
    }
    if (::mkdir(path.c_str(), perm) == 0) return {};
    int err = errno;
    // Another process may have made the directory since the stat, which is success too. The mkdir
    // errno is saved first because lstat can overwrite it.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return pathError("mkdir", path, err);
}

Error removeAll(const std::string& path) {
    std::string clean = pathClean(path);
    std::string name = baseName(clean);
    if (name == "/" || name == "." || name == "..") return pathError("unlinkat", path, EINVAL);
    UniqueFd parent(::open(parentDir(clean).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Without a parent directory the entry cannot exist, so it counts as removed.
    if (!parent) return errno == ENOENT ? Error() : pathError("open", parentDir(clean), errno);
    int err = removeAt(parent.get(), name.c_str());
    return err ? pathError("unlinkat", path, err) : Error();
}

Error removeEntry(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return {};
    int unlinkErr = errno;
    if (::rmdir(path.c_str()) == 0) return {};
    // ENOTDIR from rmdir only says that the entry is no directory, so unlink's reason is told. For
    // a directory with entries, rmdir's ENOTEMPTY is told instead.
    return pathError("remove", path, errno == ENOTDIR ? unlinkErr : errno);
}

Error renameEntry(const std::string& from, const std::string& to) {
    struct stat st;
    // rename would let a directory replace an empty one. lstat does not follow links, so a link to
    // a directory can still be replaced.
    if (::lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return pathError("rename", from, EEXIST);
    return ::rename(from.c_str(), to.c_str()) == 0 ? Error() : pathError("rename", from, errno);
}

void DirNames::add(std::string_view name) {
    // Offsets stay valid when text_ reallocates, where pointers would not. Adding "ab" and "c"
    // gives the slots {0,2} and {3,1}.
    slots_.push_back(Slot{text_.size(), name.size()});
    text_.append(name);
    text_ += '\0';
}

Result<DirNames> readDirNames(int dirFd) {
    DirNames names;
    if (int err = readNames(dirFd, names)) return fail(errnoText(err));
    return names;
}

Result<UniqueFd> openPath(const std::string& path, struct stat& st) {
    UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!fd) return fail(pathError("open", path, errno));
    if (::fstat(fd.get(), &st) != 0) return fail(pathError("stat", path, errno));
    return fd;
}

Result<UniqueFd> reopenRegular(int pathFd, const struct stat& st, const std::string& path) {
    if (!S_ISREG(st.st_mode)) return fail(pathError("open", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    // The descriptor's own inode, whatever now has the name. O_NONBLOCK: no
    // open may wait, whatever it meets.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(::open(fmt::format("/proc/self/fd/{}", pathFd).c_str(), kFlags));
    // Without /proc, by name again: then the inode must be the one checked.
    if (!fd && errno == ENOENT) fd = UniqueFd(::open(path.c_str(), kFlags));
    if (!fd) return fail(pathError("open", path, errno));
    struct stat now;
    // Matters most after the open by name, where another file may have taken the path since the
    // check.
    if (::fstat(fd.get(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        return fail(pathError("open", path, EINVAL));
    }
    return fd;
}

Result<UniqueFd> openRegular(const std::string& path, struct stat* out) {
    struct stat st;
    auto bare = openPath(path, st);
    if (!bare) return fail(bare.error());
    auto fd = reopenRegular(bare->get(), st, path);
    if (fd && out) *out = st;
    return fd;
}

Result<std::string> readAtMost(int fd, size_t limit) {
    std::string out;
    char buf[kCopyChunk];
    while (out.size() < limit) {
        // A limit of 100,000 asks for 65,536 bytes and then at most 34,464, so the result never
        // exceeds the limit.
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoText(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

Result<int64_t> copyInto(platform::io::Reader& from, platform::io::Writer& to) {
    std::string buf(kCopyChunk, '\0');
    int64_t total = 0;
    for (;;) {
        auto n = from.read(buf.data(), buf.size());
        if (!n) return fail(n.error());
        if (*n == 0) return total;
        // On a failure, what was already written stays in `to`, and the count is not returned.
        if (Error e = to.write(std::string_view(buf.data(), *n))) return fail(e);
        total += static_cast<int64_t>(*n);
    }
}

}  // namespace filemanager
