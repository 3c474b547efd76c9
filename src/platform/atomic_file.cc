#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "platform/fd.h"
#include "platform/path_error.h"

namespace platform {
namespace {

using Step = ReplaceError::Step;

// Links followed before giving up, as the kernel's own limit.
constexpr int kMaxLinkHops = 40;
// Room left in a file name for the temporary file's dot and random part.
constexpr size_t kMaxTempBase = NAME_MAX - 24;

Error stepError(Step step, Error cause) { return Error(std::make_shared<const ReplaceError>(step, std::move(cause))); }

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a chain of links at `path` ends in; the end need not exist.
Result<std::string> followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) return fail(pathError("readlink", path, errno));
        std::string to(buf, static_cast<size_t>(n));
        path = to.starts_with('/') ? to : dirOf(path) + "/" + to;
    }
    return fail(pathError("open", path, ELOOP));
}

}  // namespace

Error replaceFile(ReplacementFile& file, const std::string& target, mode_t mode, const ContentFiller& fill, bool sync) {
    auto discard = [&](Step step, Error err) {
        (void)file.close();
        (void)file.remove();
        return stepError(step, std::move(err));
    };
    if (Error err = fill(file)) return discard(Step::write, err);
    if (Error err = file.chmod(mode)) return discard(Step::chmod, err);
    if (sync) {
        if (Error err = file.sync()) return discard(Step::sync, err);
    }
    (void)file.close();
    if (Error err = file.rename(target)) return stepError(Step::rename, err);
    return {};
}

Result<std::unique_ptr<TempFile>> TempFile::create(const std::string& dir, std::string_view pattern, mode_t perm) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    size_t star = pattern.rfind('*');
    std::string_view prefix = star == std::string_view::npos ? pattern : pattern.substr(0, star);
    std::string_view suffix = star == std::string_view::npos ? "" : pattern.substr(star + 1);
    for (int attempt = 0;; ++attempt) {
        std::string path = dir + "/" + std::string(prefix) + std::to_string(rng()) + std::string(suffix);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perm);
        if (fd >= 0) return std::unique_ptr<TempFile>(new TempFile(fd, std::move(path)));
        if (errno != EEXIST || attempt == 1000) return fail(pathError("open", path, errno));
    }
}

TempFile::~TempFile() {
    (void)close();
    if (!gone_) ::unlink(path_.c_str());
}

Error TempFile::write(std::string_view data) {
    if (Error err = writeAll(fd_, data)) return errorf("write {}: {}", path_, err.message());
    return {};
}

Error TempFile::chmod(mode_t mode) { return ::fchmod(fd_, mode) == 0 ? Error() : pathError("chmod", path_, errno); }

Error TempFile::chown(uid_t uid, gid_t gid) {
    return ::fchown(fd_, uid, gid) == 0 ? Error() : pathError("chown", path_, errno);
}

Error TempFile::sync() { return ::fsync(fd_) == 0 ? Error() : pathError("sync", path_, errno); }

Error TempFile::close() {
    if (fd_ < 0) return {};
    // Linux frees the descriptor even when close fails, so it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0 ? Error() : pathError("close", path_, errno);
}

Error TempFile::remove() {
    if (gone_) return {};
    gone_ = true;
    return ::unlink(path_.c_str()) == 0 ? Error() : pathError("remove", path_, errno);
}

Error TempFile::rename(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return pathError("rename", path_ + " " + target, errno);
    gone_ = true;
    return {};
}

Error writeFileAtomic(const std::string& path, const ContentFiller& fill, const AtomicWriteOptions& options) {
    auto target = followLinks(path);
    if (!target) return target.error();
    struct stat old;
    bool exists = ::stat(target->c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return pathError("stat", *target, errno);
    if (exists && !S_ISREG(old.st_mode)) return pathError("open", *target, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    std::string base = target->substr(target->rfind('/') + 1).substr(0, kMaxTempBase);
    bool ownMode = exists || options.mode;
    auto file = TempFile::create(dirOf(*target), "." + base + ".*", ownMode ? 0600 : options.newMode);
    if (!file) return file.error();
    mode_t mode = 0;
    if (options.mode) {
        mode = *options.mode;
    } else if (exists) {
        mode = old.st_mode & 07777;
        // Before the mode, since a change of owner clears the set-user-ID bits.
        struct stat made;
        if (::fstat((*file)->fd(), &made) != 0) return pathError("stat", (*file)->path(), errno);
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            if (Error err = (*file)->chown(old.st_uid, old.st_gid)) return err;
        }
    } else {
        // The kernel applied the umask when it made the file.
        struct stat made;
        if (::fstat((*file)->fd(), &made) != 0) return pathError("stat", (*file)->path(), errno);
        mode = made.st_mode & 07777;
    }
    return replaceFile(**file, *target, mode, fill, options.sync);
}

Error writeFileAtomic(const std::string& path, std::string_view content, const AtomicWriteOptions& options) {
    return writeFileAtomic(
        path, [content](io::Writer& w) { return w.write(content); }, options);
}

}  // namespace platform
