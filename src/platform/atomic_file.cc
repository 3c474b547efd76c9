/*
 * Replaces a file's content by writing a temporary file in the same directory and renaming it over
 * the target, so a reader finds the old content or the new, not a mixture. writeFileAtomicTo
 * resolves links, settles owner and mode and creates the TempFile; replaceFile then fills, chmods,
 * optionally syncs, closes and renames it. A process-wide set holds the names of live temporary
 * files, so that removeTempFilesForExit can unlink them and refuse new ones. The names also carry
 * the process id, which replacementWriter reads back.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <random>
#include <set>

#include "platform/fd.h"
#include "platform/path_error.h"

namespace platform {
namespace {

using Step = ReplaceError::Step;

// Links followed before giving up, as the kernel's own limit.
constexpr int kMaxLinkHops = 40;
// Room left in a file name for the temporary file's dots, random part and
// process id: "." + base + "." + 10 digits + ".tmp-" + 7 digits.
constexpr size_t kMaxTempBase = NAME_MAX - 24;
// Written by writeFileAtomicTo and searched for by replacementWriter, so both have to use this
// constant.
constexpr std::string_view kWriterMark = ".tmp-";

// The temporary files this process holds, for a stop that must not leave them.
class LiveTempFiles {
public:
    // False once the process is ending: no new file may appear then.
    bool add(const std::string& path) {
        // The test of ending_ and the insert share one lock with removeAllForExit: a path is
        // either in the set before the sweep or refused after it.
        std::lock_guard lock(mu_);
        if (ending_) return false;
        paths_.insert(path);
        return true;
    }
    void drop(const std::string& path) {
        std::lock_guard lock(mu_);
        // Erasing a path that is not in the set does nothing, so the destructor may drop again
        // after remove or rename.
        paths_.erase(path);
    }
    void removeAllForExit() {
        std::lock_guard lock(mu_);
        // Set under the same lock as the sweep and not reset, so later calls of TempFile::create
        // fail with ECANCELED.
        ending_ = true;
        for (const std::string& path : paths_) ::unlink(path.c_str());
        paths_.clear();
    }

private:
    std::mutex mu_;
    std::set<std::string> paths_;
    bool ending_ = false;
};

LiveTempFiles& liveTempFiles() {
    static LiveTempFiles* files = new LiveTempFiles;  // never destroyed: threads may still use it at exit
    return *files;
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

Error stepError(Step step, Error cause) { return Error(std::make_shared<const ReplaceError>(step, std::move(cause))); }

// "/etc/hosts" gives "/etc", "hosts" gives ".", and "/hosts" gives "/", a special case because the
// part before the slash would be empty.
std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a chain of links at `path` ends in; the end need not exist.
Result<std::string> followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        // A failed lstat also ends the walk, which lets a link point to a file not yet made; other
        // failures are left for the caller's own stat to report.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0) return fail(pathError("readlink", path, errno));
        // readlink adds no terminating zero, so the length has to come from n.
        std::string to(buf, static_cast<size_t>(n));
        // A relative link counts from the directory that holds it: /etc/a pointing to b leads to
        // /etc/b.
        path = to.starts_with('/') ? to : dirOf(path) + "/" + to;
    }
    return fail(pathError("open", path, ELOOP));
}

}  // namespace

Error replaceFile(ReplacementFile& file, const std::string& target, mode_t mode, const ContentFiller& fill, bool sync) {
    // Results of the clean-up are dropped so that the caller sees the first error, tagged with the
    // step that failed.
    auto discard = [&](Step step, Error err) {
        (void)file.close();
        (void)file.remove();
        return stepError(step, std::move(err));
    };
    if (Error err = fill(file)) return discard(Step::write, err);
    if (Error err = file.chmod(mode)) return discard(Step::chmod, err);
    if (sync) {
        // Before the rename, so that after a crash the target's name does not lead to content that
        // never reached the disk.
        if (Error err = file.sync()) return discard(Step::sync, err);
    }
    (void)file.close();
    // No discard on failure: the file stays with its owner, and a TempFile unlinks it in its
    // destructor.
    if (Error err = file.rename(target)) return stepError(Step::rename, err);
    return {};
}

// The last '*' in the pattern gives way to a random number, or the number is appended if there is
// none: ".hosts.*.tmp-123" may become ".hosts.4021337.tmp-123".
Result<std::unique_ptr<TempFile>> TempFile::create(const std::string& dir, std::string_view pattern, mode_t perm) {
    // One generator per thread, so no lock is needed around it.
    static thread_local std::mt19937 rng{std::random_device{}()};
    size_t star = pattern.rfind('*');
    std::string_view prefix = star == std::string_view::npos ? pattern : pattern.substr(0, star);
    std::string_view suffix = star == std::string_view::npos ? "" : pattern.substr(star + 1);
    for (int attempt = 0;; ++attempt) {
        std::string path = dir + "/" + std::string(prefix) + std::to_string(rng()) + std::string(suffix);
        // Known before it exists, so a stop that comes meanwhile removes it.
        if (!liveTempFiles().add(path)) return fail(pathError("open", path, ECANCELED));
        // O_EXCL makes open fail on a name that exists, a link included, so a file of another
        // writer is not opened by accident.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perm);
        if (fd >= 0) return std::unique_ptr<TempFile>(new TempFile(fd, std::move(path)));
        // Saved first, since drop could change errno.
        int err = errno;
        liveTempFiles().drop(path);
        // Only a name already taken is worth another number; attempts run from 0 to 1000, so 1001
        // tries at most.
        if (err != EEXIST || attempt == 1000) return fail(pathError("open", path, err));
    }
}

TempFile::~TempFile() {
    (void)close();
    // After a rename or remove, gone_ is true and the old name is left alone. The unlink comes
    // before the drop, so the file stays listed for as long as it may exist.
    if (!gone_) ::unlink(path_.c_str());
    liveTempFiles().drop(path_);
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
    // A second close reports success, which lets replaceFile and the destructor both call it.
    if (fd_ < 0) return {};
    // Linux frees the descriptor even when close fails, so it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0 ? Error() : pathError("close", path_, errno);
}

Error TempFile::remove() {
    if (gone_) return {};
    // Set before the unlink, so even after a failure the destructor does not try again.
    gone_ = true;
    Error err = ::unlink(path_.c_str()) == 0 ? Error() : pathError("remove", path_, errno);
    liveTempFiles().drop(path_);
    return err;
}

Error TempFile::rename(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return pathError("rename", path_ + " " + target, errno);
    // Reached only on success; after a failed rename gone_ stays false and the destructor removes
    // the file.
    gone_ = true;
    liveTempFiles().drop(path_);
    return {};
}

void removeTempFilesForExit() { liveTempFiles().removeAllForExit(); }

std::optional<pid_t> replacementWriter(std::string_view name) {
    // The last mark counts, since the base name may contain ".tmp-" itself. For
    // ".hosts.4021337.tmp-123" the front is ".hosts.4021337" and the pid "123".
    size_t mark = name.rfind(kWriterMark);
    if (!name.starts_with('.') || mark == std::string_view::npos) return std::nullopt;
    std::string_view pid = name.substr(mark + kWriterMark.size());
    std::string_view front = name.substr(0, mark);
    size_t dot = front.rfind('.');
    // A dot at 0 is the leading one, so ".77.tmp-5" has no base and is refused. At most 9 digits
    // keeps the number at 999999999 or less, which fits a 32-bit pid_t.
    if (dot == 0 || dot == std::string_view::npos || !allDigits(front.substr(dot + 1)) || !allDigits(pid) ||
        pid.size() > 9) {
        return std::nullopt;
    }
    auto writer = static_cast<pid_t>(std::stol(std::string(pid)));
    if (writer <= 0) return std::nullopt;
    return writer;
}

Error writeFileAtomicTo(const std::string& path, const std::function<Error(TempFile&)>& fill,
                        const AtomicWriteOptions& options) {
    // Without this the rename would replace a link itself with a regular file and leave the file
    // it points to unchanged.
    auto target = followLinks(path);
    if (!target) return target.error();
    struct stat old;
    bool exists = ::stat(target->c_str(), &old) == 0;
    // Only ENOENT means a new file; any other failure leaves the old owner and mode unknown, so
    // the write stops.
    if (!exists && errno != ENOENT) return pathError("stat", *target, errno);
    // The rename would put a regular file in place of a device or pipe, so anything but a regular
    // file is refused.
    if (exists && !S_ISREG(old.st_mode)) return pathError("open", *target, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    // With no slash, npos + 1 wraps to 0 and the whole name is taken. Where NAME_MAX is 255 the
    // base is cut to 231 bytes, so the finished name still fits.
    std::string base = target->substr(target->rfind('/') + 1).substr(0, kMaxTempBase);
    bool ownMode = exists || options.mode;
    // When the final mode is set later, the file starts as 0600, so others cannot read it while it
    // is being filled. Otherwise newMode goes to open, where the umask applies.
    auto file = TempFile::create(dirOf(*target), fmt::format(".{}.*{}{}", base, kWriterMark, ::getpid()),
                                 ownMode ? 0600 : options.newMode);
    if (!file) return file.error();
    mode_t mode = 0;
    if (options.mode) {
        mode = *options.mode;
    } else if (exists) {
        // 07777 keeps the set-user-ID, set-group-ID and sticky bits along with the permissions.
        mode = old.st_mode & 07777;
        // Before the mode, since a change of owner clears the set-user-ID bits.
        struct stat made;
        if (::fstat((*file)->fd(), &made) != 0) return pathError("stat", (*file)->path(), errno);
        // Skipped when owner and group already match, as an unprivileged process may not be
        // allowed to change them. On an error the TempFile's destructor removes the file.
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            if (Error err = (*file)->chown(old.st_uid, old.st_gid)) return err;
        }
    } else {
        // The kernel applied the umask when it made the file.
        struct stat made;
        if (::fstat((*file)->fd(), &made) != 0) return pathError("stat", (*file)->path(), errno);
        // A newMode of 0666 under a umask of 022 reads back as 0644, so the chmod in replaceFile
        // repeats those bits and does not undo the umask.
        mode = made.st_mode & 07777;
    }
    TempFile& temp = **file;
    // The writer passed in is temp itself; the lambda hands on the TempFile so that fill can use
    // more than the writer interface.
    return replaceFile(
        temp, *target, mode, [&](io::Writer&) { return fill(temp); }, options.sync);
}

Error writeFileAtomic(const std::string& path, const ContentFiller& fill, const AtomicWriteOptions& options) {
    return writeFileAtomicTo(
        path, [&](TempFile& file) { return fill(file); }, options);
}

Error writeFileAtomic(const std::string& path, std::string_view content, const AtomicWriteOptions& options) {
    // Only the view is captured, which is enough because fill runs before this call returns.
    return writeFileAtomic(
        path, [content](io::Writer& w) { return w.write(content); }, options);
}

}  // namespace platform
