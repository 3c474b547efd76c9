#include "filemanager/archive_file.h"

#include <fcntl.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "filemanager/file_system.h"
#include "filemanager/request_path.h"
#include "platform/atomic_file.h"
#include "platform/path_error.h"

namespace filemanager {
namespace {

using platform::Error;

std::optional<FileId> idAt(const std::string& path, bool followLink) {
    struct stat st;
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return idOf(st);
}

// The directories that hold `path`, as they are on disk (links resolved), up to "/".
std::vector<FileId> foldersAbove(const std::string& path) {
    std::vector<FileId> out;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(parentDir(path).c_str(), nullptr), &std::free);
    if (!real) return out;
    for (std::string dir = real.get();; dir = parentDir(dir)) {
        if (auto id = idAt(dir, false)) out.push_back(*id);
        if (dir == "/") return out;
    }
}

}  // namespace

Error replaceRegularFile(const std::string& path, mode_t newMode, const FileFiller& fill) {
    platform::AtomicWriteOptions options;
    options.newMode = newMode;
    // Many small files: a sync each would cost seconds per thousand. A
    // failure still leaves the old file.
    options.sync = false;
    bool filling = false;
    Error err = platform::writeFileAtomicTo(
        path,
        [&](platform::TempFile& file) -> Error {
            filling = true;
            struct stat st;
            if (::fstat(file.fd(), &st) != 0) return pathError("stat", path, errno);
            return fill(file.fd(), st);
        },
        options);
    // Before any content: told of the file asked for, not of its hidden stand-in.
    if (err && !filling) {
        if (const auto* failed = err.as<platform::PathError>()) return pathError(failed->Op, path, failed->Errno);
    }
    return err;
}

Error writeUnpackedFile(const std::string& path, mode_t newMode, const std::function<Error(int fd)>& fill) {
    // O_EXCL: a name taken meanwhile, or a link at it, goes the replacing way.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode));
    if (!fd) {
        if (errno != EEXIST) return pathError("open", path, errno);
        return replaceRegularFile(path, newMode, [&](int out, const struct stat&) { return fill(out); });
    }
    Error err = fill(fd.get());
    Error closed = fd.close();
    if (closed && !err) err = platform::errorf("close {}: {}", path, closed.message());
    return err;
}

Error checkPackTarget(const std::vector<std::string>& sources, const std::string& archive) {
    const auto target = idAt(archive, true);
    const auto above = foldersAbove(archive);
    for (const std::string& source : sources) {
        if (archive == source || (target && (target == idAt(source, false) || target == idAt(source, true)))) {
            return platform::errorf("archive {} is one of the sources", archive);
        }
        bool inside = isBelow(archive, source);
        struct stat st;
        if (!inside && ::lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const FileId& folder : above) inside = inside || folder == idOf(st);
        }
        if (inside) return platform::errorf("archive {} lies inside the source {}", archive, source);
    }
    return {};
}

}  // namespace filemanager
