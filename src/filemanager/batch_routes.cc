// Routes on several entries: delete_batch, copy, move.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "filemanager/file_system.h"
#include "filemanager/reply_bodies.h"
#include "filemanager/request_path.h"
#include "filemanager/routes.h"
#include "platform/atomic_file.h"

namespace filemanager {

using platform::Error;

namespace {

// All values of "names[]", or of "names" when that has none.
std::vector<std::string> nameList(const Form& form) {
    auto names = form.values("names[]");
    return names.empty() ? form.values("names") : names;
}

// Whether `path` (its last link followed or not) is the entry `st` describes.
bool isSameEntry(const std::string& path, const struct stat& st, bool followLink) {
    struct stat other;
    int rc = followLink ? ::stat(path.c_str(), &other) : ::lstat(path.c_str(), &other);
    return rc == 0 && idOf(other) == idOf(st);
}

// Copies one regular file (a link is followed) into `dst`, a new file getting
// the permission bits of the file read; a special file is refused unopened. A
// target that is the source itself (through a link) is refused, and a failed
// copy leaves an existing target as it was.
Error copyFile(const std::string& src, const std::string& dst, bool makeParent) {
    struct stat st;
    auto in = openRegular(src, &st);
    if (!in) return in.error();
    if (isSameEntry(dst, st, true)) return pathError("copy", dst, EINVAL);
    if (makeParent) {
        if (Error e = mkdirAll(parentDir(dst), 0755)) return e;
    }
    platform::AtomicWriteOptions options;
    options.newMode = st.st_mode & 0777;
    // A tree of small files: one sync each would cost seconds per thousand.
    options.sync = false;
    return platform::writeFileAtomic(
        dst,
        [&](platform::io::Writer& out) {
            platform::FdReader reader(in->get());
            auto copied = copyInto(reader, out);
            return copied ? Error() : copied.error();
        },
        options);
}

// Walks `src` parents first, names in byte order, links not followed. The
// directory `skip` (the copy's own top) is never walked into, so a target
// that lies inside the source through a link cannot make the copy endless.
Error copyTree(const std::string& src, const std::string& dst, const FileId& skip) {
    UniqueFd fd(::open(src.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return pathError("open", src, errno);
    auto names = readDirNames(fd.get());
    fd.reset();
    if (!names) return names.error();
    std::vector<std::string_view> sorted;
    for (size_t i = 0; i < names->size(); ++i) sorted.push_back((*names)[i]);
    std::sort(sorted.begin(), sorted.end());
    for (std::string_view name : sorted) {
        std::string from = src + (src.ends_with('/') ? "" : "/") + std::string(name);
        std::string to = dst + (dst.ends_with('/') ? "" : "/") + std::string(name);
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return pathError("lstat", from, errno);
        if (!S_ISDIR(st.st_mode)) {
            if (Error e = copyFile(from, to, false)) return e;
            continue;
        }
        if (idOf(st) == skip) continue;
        if (Error e = mkdirAll(to, st.st_mode & 0777)) return e;
        if (Error e = copyTree(from, to, skip)) return e;
    }
    return {};
}

// `copyDir`: the tree below src into dst; what was copied before a failure stays.
Error copyDir(const std::string& src, const std::string& dst, const struct stat& srcStat) {
    if (Error e = mkdirAll(dst, srcStat.st_mode & 0777)) return e;
    struct stat top;
    if (::stat(dst.c_str(), &top) != 0) return pathError("stat", dst, errno);
    return copyTree(src, dst, idOf(top));
}

Reply copyMoveRoute(const Options& opts, const Form& form, bool move) {
    std::string srcDir = form.value("srcDir");
    std::string dstDir = form.value("dstDir");
    auto names = nameList(form);
    if (srcDir.empty() || dstDir.empty() || names.empty()) return Reply::error(400, "Incomplete parameters");
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        if (doCopyMove(opts, srcDir, dstDir, name, move)) failed.push_back(name);
    }
    bool none = failed.empty();
    return jsonReply(FailedBody{none ? std::nullopt : std::optional(std::move(failed)), none});
}

}  // namespace

Error doCopyMove(const Options& opts, const std::string& srcDir, const std::string& dstDir, const std::string& name,
                 bool move) {
    auto src = resolveEntryPath(opts.dir, {srcDir, name});
    if (!src) return src.error();
    auto dst = resolveEntryPath(opts.dir, {dstDir, name});
    if (!dst) return dst.error();
    if (*src == *dst) return Error("source and target are the same");
    if (isBelow(*dst, *src)) return Error("target lies inside the source");
    struct stat st;
    if (::lstat(src->c_str(), &st) != 0) return pathError("lstat", *src, errno);
    if (move) {
        // The same entry by another path (a linked folder): rename would do
        // nothing and call it done.
        if (isSameEntry(*dst, st, false)) return pathError("rename", *dst, EINVAL);
        return renameEntry(*src, *dst);
    }
    if (!S_ISDIR(st.st_mode)) return copyFile(*src, *dst, true);
    // The same folder by another path: every file would be copied onto itself.
    if (isSameEntry(*dst, st, true)) return pathError("copy", *dst, EINVAL);
    return copyDir(*src, *dst, st);
}

Reply handleDeleteBatch(const Options& opts, const Form& form) {
    auto names = nameList(form);
    if (names.empty()) return Reply::error(400, "No filenames");
    std::string dir = form.value("dir");
    std::vector<std::string> failed;
    for (const std::string& name : names) {
        auto path = resolveEntryPath(opts.dir, {dir, name});
        if (!path || removeAll(*path)) failed.push_back(name);
    }
    bool none = failed.empty();
    return jsonReply(FailedBody{std::move(failed), none});
}

Reply handleCopy(const Options& opts, const Form& form) { return copyMoveRoute(opts, form, false); }

Reply handleMove(const Options& opts, const Form& form) { return copyMoveRoute(opts, form, true); }

}  // namespace filemanager
