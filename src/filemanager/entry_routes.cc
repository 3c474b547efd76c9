// Routes on one entry: createfile, mkdir, delete, rmdir, rename, renamedir, chmod, chown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "filemanager/file_system.h"
#include "filemanager/request_path.h"
#include "filemanager/routes.h"
#include "filemanager/user_db.h"

namespace filemanager {
namespace {

// The entry `key` names inside "dir"; never the work directory itself.
platform::Result<std::string> entryPath(const Options& opts, const Form& form, const char* key) {
    return resolveEntryPath(opts.dir, {form.value("dir"), form.value(key)});
}

// An unsigned octal number of at most 32 bits.
std::optional<uint32_t> parseOctal(std::string_view text) {
    // Wider than the result: value is at most 2^32-1 before each step, so times 8 plus 7 cannot
    // overflow 64 bits. "755" runs 7, 61, 493; "40000000000" reaches 2^32 and is refused.
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 8 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    // Empty text ends here as 0, so a caller that needs a number must check for it first.
    return static_cast<uint32_t>(value);
}

// Serves both rename routes, which differ only in the failure text; the kind of entry is not
// checked here.
Reply renameRoute(const Options& opts, const Form& form, std::string_view failure) {
    if (form.value("from").empty() || form.value("to").empty()) return Reply::error(400, "Invalid params");
    auto from = entryPath(opts, form, "from");
    auto to = entryPath(opts, form, "to");
    // The order matters: both paths are dereferenced only once both have resolved.
    if (!from || !to || renameEntry(*from, *to)) return Reply::error(500, failure);
    return Reply::success(false);
}

}  // namespace

Reply handleCreateFile(const Options& opts, const Form& form) {
    std::string name = form.value("name");
    if (name.empty()) return Reply::error(400, "No filename");
    // The name must be a single component: "a/b" differs from its base name "b" and is refused, so
    // subdirectories can come only through "dir".
    if (name == "." || name == ".." || name != baseName(name)) return Reply::error(400, "Invalid filename");
    auto path = entryPath(opts, form, "name");
    if (!path) return Reply::error(500, "Failed to create file");
    struct stat st;
    // stat follows links, so a dangling link passes this check and is stopped by O_EXCL below, as
    // is a file created in between; both then get the 500 reply instead of this 400.
    if (::stat(path->c_str(), &st) == 0) return Reply::error(400, "File already exists");
    // Parents made here stay even if creating the file then fails.
    if (mkdirAll(parentDir(*path), 0755)) return Reply::error(500, "Failed to create parent dir");
    UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    // Closed by hand rather than by the destructor, so that an error from close also fails the
    // request.
    if (!fd || fd.close()) return Reply::error(500, "Failed to create file");
    return Reply::success(true);
}

Reply handleMkdir(const Options& opts, const Form& form) {
    if (form.value("name").empty()) return Reply::error(400, "No dirname");
    auto path = entryPath(opts, form, "name");
    // Makes one level only, unlike createfile: a missing parent or an existing entry ends in the
    // 500 reply.
    if (!path || ::mkdir(path->c_str(), 0755) != 0) return Reply::error(500, "Failed to create dir");
    return Reply::success(false);
}

Reply handleDelete(const Options& opts, const Form& form) {
    if (form.value("name").empty()) return Reply::error(400, "No filename");
    auto path = entryPath(opts, form, "name");
    if (!path || removeEntry(*path)) return Reply::error(500, "Failed to delete");
    return Reply::success(false);
}

Reply handleRmdir(const Options& opts, const Form& form) {
    if (form.value("name").empty()) return Reply::error(400, "No dirname");
    auto path = entryPath(opts, form, "name");
    if (!path || removeAll(*path)) return Reply::error(500, "Failed to remove dir");
    return Reply::success(false);
}

Reply handleRename(const Options& opts, const Form& form) { return renameRoute(opts, form, "Failed to rename"); }

Reply handleRenameDir(const Options& opts, const Form& form) { return renameRoute(opts, form, "Failed to rename dir"); }

Reply handleChmod(const Options& opts, const Form& form) {
    std::string modeText = form.value("mode");
    // An empty mode must stop here, because parseOctal would read it as 0 and the call below would
    // clear every permission bit.
    if (form.value("name").empty() || modeText.empty()) return Reply::error(400, "Missing parameter");
    auto mode = parseOctal(modeText);
    if (!mode) return Reply::error(400, "Invalid mode");
    auto path = entryPath(opts, form, "name");
    if (!path) return Reply::error(500, "Failed to chmod: chmod " + path.error().message());
    // Only the nine permission bits: "4755" sets 0755.
    if (::chmod(path->c_str(), *mode & 0777) != 0) {
        return Reply::error(500, "Failed to chmod: " + pathError("chmod", *path, errno).message());
    }
    return Reply::success(false);
}

Reply handleChown(const Options& opts, const Form& form) {
    std::string owner = form.value("owner");
    std::string group = form.value("group");
    if (form.value("name").empty() || owner.empty()) return Reply::error(400, "Missing parameter");
    UserDb db = UserDb::load();
    auto uid = db.userId(owner);
    auto gid = group.empty() ? std::nullopt : db.groupId(group);
    // One known id is enough: an unknown owner with a known group changes the group alone, and an
    // unknown group beside a known owner is ignored.
    if (!uid && !gid) return Reply::error(400, "Invalid owner/group");
    auto path = entryPath(opts, form, "name");
    if (!path) return Reply::error(500, "Failed to chown: chown " + path.error().message());
    // An id of -1 tells chown to leave that one unchanged.
    if (::chown(path->c_str(), uid ? *uid : static_cast<uid_t>(-1), gid ? *gid : static_cast<gid_t>(-1)) != 0) {
        return Reply::error(500, "Failed to chown: " + pathError("chown", *path, errno).message());
    }
    return Reply::success(false);
}

}  // namespace filemanager
