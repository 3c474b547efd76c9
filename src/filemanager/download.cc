#include "filemanager/download.h"

#include <sys/stat.h>

#include "filemanager/file_system.h"
#include "filemanager/reply_writer.h"
#include "filemanager/request_path.h"
#include "platform/go_quote.h"
#include "platform/http/content_type.h"
#include "platform/http/serve_content.h"

namespace filemanager {

void handleDownload(const Options& opts, platform::http::ResponseWriter& w, const platform::http::Request& r) {
    std::string name = r.query().get("name");
    if (name.empty()) return writeReply(w, Reply::error(400, "No filename"));
    auto path = resolveRequestPath(opts.dir, {r.query().get("dir"), name});
    if (!path) return writeReply(w, Reply::error(404, "Not found"));
    // Opened as a bare path first: only a regular file is then opened for
    // reading. Opening a FIFO blocks, and opening a device can act on hardware
    // (a watchdog, a tape), even if it took the file's place a moment ago.
    struct stat st;
    auto bare = openPath(*path, st);
    if (!bare) return writeReply(w, Reply::error(404, "Not found"));
    bool isDir = S_ISDIR(st.st_mode);
    UniqueFd fd;
    if (!isDir) {
        auto file = reopenRegular(bare->get(), st, *path);
        if (!file) return writeReply(w, Reply::error(404, "Not found"));
        fd = std::move(*file);
    }
    bare->reset();

    w.header().set("Content-Disposition", "attachment; filename=" + platform::goQuote(name));
    std::string type = platform::http::typeByExtension(name);
    w.header().set("Content-Type", type.empty() ? "application/octet-stream" : type);
    if (isDir) {
        // A directory is not a download: the file server points at it as a folder.
        std::string query = r.rawQuery().empty() ? "" : "?" + r.rawQuery();
        w.header().set("Location", baseName(r.path()) + "/" + query);
        w.writeHeader(301);
        return;
    }
    platform::http::FileContent content(std::move(fd), st);
    platform::http::serveContent(w, r, baseName(*path), content.modTime(), content);
}

}  // namespace filemanager
