// Listing, reading and writing files: list, readfile, writefile.
#include <fcntl.h>
#include <sys/stat.h>

#include <variant>

#include "filemanager/dir_listing.h"
#include "filemanager/file_info.h"
#include "filemanager/file_system.h"
#include "filemanager/reply_bodies.h"
#include "filemanager/request_path.h"
#include "filemanager/routes.h"
#include "platform/atomic_file.h"

namespace filemanager {

Reply handleList(const Options& opts, const Form& form) {
    auto path = resolveRequestPath(opts.dir, {form.queryValue("dir")});
    if (!path) return Reply::error(500, "Failed to read dir");
    UniqueFd dirFd(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return Reply::error(500, "Failed to read dir");
    auto names = readDirNames(dirFd.get());
    if (!names) return Reply::error(500, "Failed to read dir");

    std::string search = lowerName(form.queryValue("search"));
    std::string lowered;  // one text for every name's lower-cased form
    names->eraseIf([&](std::string_view name) {
        if (!opts.all && name.starts_with('.')) return true;
        if (search.empty()) return false;
        lowered.clear();
        appendLower(lowered, name);
        return lowered.find(search) == std::string::npos;
    });
    return Reply::json(listingJson(dirFd.get(), *names, UserDb::load()));
}

namespace {

// The editor's file, opened as a bare path (links followed).
struct EditorFile {
    std::string path;
    UniqueFd fd;
    struct stat st;
};

// The editor's file when it is named, exists and is small enough; else the
// reply that refuses it.
std::variant<EditorFile, Reply> editorFile(const Options& opts, const std::string& dir, const std::string& name) {
    if (name.empty()) return Reply::error(400, "No filename");
    auto path = resolveRequestPath(opts.dir, {dir, name});
    if (!path) return Reply::error(404, "File not found");
    EditorFile file{std::move(*path), {}, {}};
    auto fd = openPath(file.path, file.st);
    if (!fd) return Reply::error(404, "File not found");
    if (file.st.st_size > kMaxEditBytes) return Reply::error(403, "File too large to edit");
    file.fd = std::move(*fd);
    return file;
}

}  // namespace

Reply handleReadFile(const Options& opts, const Form& form) {
    auto checked = editorFile(opts, form.queryValue("dir"), form.queryValue("name"));
    if (auto* refused = std::get_if<Reply>(&checked)) return *refused;
    const EditorFile& file = std::get<EditorFile>(checked);
    auto fd = reopenRegular(file.fd.get(), file.st, file.path);
    if (!fd) return Reply::error(500, "Failed to read file");
    // One byte past the limit tells a file that grew since its size was read.
    auto content = readAtMost(fd->get(), kMaxEditBytes + 1);
    if (!content) return Reply::error(500, "Failed to read file");
    if (static_cast<int64_t>(content->size()) > kMaxEditBytes) return Reply::error(403, "File too large to edit");
    return jsonReply(ContentBody{std::move(*content), true});
}

Reply handleWriteFile(const Options& opts, const Form& form) {
    auto checked = editorFile(opts, form.value("dir"), form.value("name"));
    if (auto* refused = std::get_if<Reply>(&checked)) return *refused;
    const EditorFile& file = std::get<EditorFile>(checked);
    // A body cut short or over the limit would write the wrong text, or none:
    // the file stays as it is. The whole new text or nothing is written, so a
    // failure (a full disk) keeps the old one too.
    if (form.error() || !S_ISREG(file.st.st_mode) || platform::writeFileAtomic(file.path, form.value("content"))) {
        return Reply::error(500, "Failed to write file");
    }
    return Reply::success(true);
}

}  // namespace filemanager
