// Listing, reading and writing files: list, upload, readfile, writefile.
#include <fcntl.h>
#include <sys/stat.h>

#include <variant>

#include "filemanager/dir_listing.h"
#include "filemanager/file_info.h"
#include "filemanager/file_system.h"
#include "filemanager/reply_bodies.h"
#include "filemanager/request_path.h"
#include "filemanager/routes.h"

namespace filemanager {

Reply handleList(const Options& opts, const Form& form) {
    std::string path = resolveRequestPath(opts.dir, {form.queryValue("dir")});
    UniqueFd dirFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

Reply handleUpload(const Options& opts, const Form& form) {
    // The form was read to its end before this runs, so a broken upload never
    // reaches the target: it has no file part, and the target is not touched.
    const platform::form::File* file = form.file("file");
    if (!file) return Reply::error(400, "No file");
    std::string dir = form.value("dir");
    if (mkdirAll(resolveRequestPath(opts.dir, {dir}), 0755)) return Reply::error(500, "Failed to create dir");
    auto out = createRegular(resolveRequestPath(opts.dir, {dir, baseName(file->fileName())}), 0666);
    if (!out) return Reply::error(500, "Failed to save file");
    auto in = file->open();
    auto written = copyInto(*in, out->get());
    if (!written || out->close()) return Reply::error(500, "Failed to save file");
    return jsonReply(SizeBody{*written, true});
}

namespace {

// The editor's file: named, existing (links followed) and small enough; else
// the reply that refuses it.
std::variant<std::string, Reply> editorFile(const Options& opts, const std::string& dir, const std::string& name) {
    if (name.empty()) return Reply::error(400, "No filename");
    std::string path = resolveRequestPath(opts.dir, {dir, name});
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Reply::error(404, "File not found");
    if (st.st_size > kMaxEditBytes) return Reply::error(403, "File too large to edit");
    return path;
}

}  // namespace

Reply handleReadFile(const Options& opts, const Form& form) {
    auto checked = editorFile(opts, form.queryValue("dir"), form.queryValue("name"));
    if (auto* refused = std::get_if<Reply>(&checked)) return *refused;
    auto fd = openRegular(std::get<std::string>(checked));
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
    auto fd = createRegular(std::get<std::string>(checked), 0644);
    if (!fd || platform::writeAll(fd->get(), form.value("content")) || fd->close()) {
        return Reply::error(500, "Failed to write file");
    }
    return Reply::success(true);
}

}  // namespace filemanager
