/*
 * Serves the built-in page and its assets from a static tree handed in by the caller.
 */
#include "filemanager/page_routes.h"

#include "filemanager/reply_writer.h"
#include "platform/http/static_server.h"

namespace filemanager {

platform::http::Handler pageRoute(const platform::http::StaticTree& assets) {
    // The tree is captured by reference, so it has to outlive the returned handler and each copy
    // of it.
    return [&assets](platform::http::ResponseWriter& w, platform::http::Request&) {
        auto page = assets.file("dashboard.html");
        if (!page) return writeReply(w, Reply::error(500, "dashboard.html not found"));
        w.header().set("Content-Type", "text/html; charset=utf-8");
        w.writeHeader(200);
        (void)w.write(*page);
    };
}

platform::http::Handler assetRoute(const platform::http::StaticTree& assets) {
    return platform::http::staticFileServer(assets, "/static/");
}

}  // namespace filemanager
