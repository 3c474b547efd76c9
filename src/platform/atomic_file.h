// Replacing a file whole. The new content goes to a temporary file in the
// target's folder, which is synced and renamed over the target: a failed
// write, a full disk or a crash leaves the old file or the new one, never a
// part or a mix of both.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/io.h"

namespace platform {

// The steps a replacement takes on its temporary file. TempFile is the real
// one; a caller with its own kind of temporary file adapts it.
class ReplacementFile : public io::Writer {
public:
    virtual Error chmod(mode_t mode) = 0;
    virtual Error sync() = 0;
    virtual Error close() = 0;
    virtual Error remove() = 0;
    virtual Error rename(const std::string& target) = 0;
};

// The step of a replacement that failed; its text is the step's own error's.
struct ReplaceError : ErrorNode {
    enum class Step { write, chmod, sync, rename };
    ReplaceError(Step step, Error cause) : step(step), cause(std::move(cause)) {}
    std::string message() const override { return cause.message(); }
    const Error* unwrap() const override { return &cause; }
    Step step;
    Error cause;
};

using ContentFiller = std::function<Error(io::Writer&)>;

// Writes `fill`'s content into `file`, sets `mode`, syncs (when `sync`),
// closes and renames it over `target`. A failure before the rename closes and
// removes the file; a failed rename leaves it to its owner (a TempFile removes
// itself when it goes). A failed close is ignored: the data is written by
// then. Errors carry a ReplaceError naming the step.
Error replaceFile(ReplacementFile& file, const std::string& target, mode_t mode, const ContentFiller& fill,
                  bool sync = true);

// A new file beside the one it will replace; removed when it goes unless it
// was renamed into place. Close-on-exec like every descriptor. The process
// knows every one it holds, so that a stop can remove them
// (removeTempFilesForExit).
class TempFile final : public ReplacementFile {
public:
    // Made exclusively in `dir` with `perm` (before the umask); the last "*" of
    // `pattern` becomes a random part.
    static Result<std::unique_ptr<TempFile>> create(const std::string& dir, std::string_view pattern,
                                                    mode_t perm = 0600);
    ~TempFile() override;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    Error write(std::string_view data) override;
    Error chmod(mode_t mode) override;
    Error chown(uid_t uid, gid_t gid);
    Error sync() override;
    Error close() override;
    Error remove() override;
    Error rename(const std::string& target) override;

private:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    bool gone_ = false;  // renamed into place or removed
};

// For a process that is about to end: removes every temporary file it holds,
// and makes TempFile::create fail from then on, so none is left behind.
void removeTempFilesForExit();

struct AtomicWriteOptions {
    // Fixed permission bits; unset keeps the old file's mode and owner, or
    // gives a new file `newMode` less the process umask, as open(2) would.
    std::optional<mode_t> mode;
    mode_t newMode = 0644;
    // Whether the content is on disk before it takes the old file's place, so
    // that a crash too leaves the old or the new file. Without it a failure
    // still keeps the old file, and many small files are written far faster.
    bool sync = true;
};

// Replaces the regular file at `path` (made when missing) with what `fill`
// writes. A link at `path` is followed: the file it names is replaced and the
// link stays. Anything but a regular file there is refused untouched. Another
// hard link to the old file keeps the old content.
Error writeFileAtomic(const std::string& path, const ContentFiller& fill, const AtomicWriteOptions& options = {});
Error writeFileAtomic(const std::string& path, std::string_view content, const AtomicWriteOptions& options = {});
// The same, for content written through the temporary file's descriptor
// (a writer that seeks).
Error writeFileAtomicTo(const std::string& path, const std::function<Error(TempFile&)>& fill,
                        const AtomicWriteOptions& options = {});

// The temporary file of a replacement is named "." + the target's name + "."
// + random digits + ".tmp-" + the writer's process id. For such a name, that
// process id; a file whose writer is gone was left by a process killed while
// writing it.
std::optional<pid_t> replacementWriter(std::string_view name);

}  // namespace platform
