/*
 * Binds each path to a handler, registers the handlers on a mux and wraps a handler in the access
 * gate. Most routes are plain functions from options and form to a Reply, which formRoute adapts
 * to the HTTP layer. Upload, compress and decompress are given the request body itself, and
 * download is handed the request and the response writer. The gate is not part of the mux: it
 * covers only a handler that has been passed through withGate.
 */
#include "filemanager/route_table.h"

#include "filemanager/archive_routes.h"
#include "filemanager/download.h"
#include "filemanager/download_routes.h"
#include "filemanager/gate.h"
#include "filemanager/packages.h"
#include "filemanager/page_assets.h"
#include "filemanager/page_routes.h"
#include "filemanager/reply_writer.h"
#include "filemanager/routes.h"

namespace filemanager {
namespace {

using platform::http::Handler;
using FormRoute = std::function<Reply(const Options&, const Form&)>;

// Reads the request's values (query and body), runs the route, writes its reply.
Handler formRoute(const Options& opts, FormRoute route) {
    // Options and route are captured by copy, so the handler does not depend on the caller's
    // Options staying alive.
    return [opts, route](platform::http::ResponseWriter& w, platform::http::Request& r) {
        Form form = Form::parse(r.header().get("Content-Type"), r.rawQuery(), r.body());
        writeReply(w, route(opts, form));
    };
}

}  // namespace

std::vector<Route> routeTable(const Options& opts) {
    // The one state shared by requests; the routes own it.
    auto downloads = std::make_shared<Downloads>(opts.dir);
    // The download_url and download_progress lambdas each hold the shared pointer, so both work on
    // the same Downloads, which lives until the last copy of those handlers is gone. Building the
    // table a second time would give a separate Downloads, whose state the first table's routes
    // would not see.
    return {
        {"/static/", assetRoute(pageAssets())},
        {"/", pageRoute(pageAssets())},
        {"/api/upload",
         [opts](auto& w, auto& r) {
             // Bypasses formRoute, which would hand the body to Form::parse before the handler
             // could read it.
             writeReply(w, handleUpload(opts, r.header().get("Content-Type"), r.rawQuery(), r.body()));
         }},
        {"/api/list", formRoute(opts, handleList)},
        {"/api/delete", formRoute(opts, handleDelete)},
        {"/api/rename", formRoute(opts, handleRename)},
        {"/api/download", [opts](auto& w, auto& r) { handleDownload(opts, w, r); }},
        {"/api/mkdir", formRoute(opts, handleMkdir)},
        {"/api/createfile", formRoute(opts, handleCreateFile)},
        {"/api/rmdir", formRoute(opts, handleRmdir)},
        {"/api/renamedir", formRoute(opts, handleRenameDir)},
        {"/api/readfile", formRoute(opts, handleReadFile)},
        {"/api/writefile", formRoute(opts, handleWriteFile)},
        {"/api/chmod", formRoute(opts, handleChmod)},
        {"/api/chown", formRoute(opts, handleChown)},
        {"/api/delete_batch", formRoute(opts, handleDeleteBatch)},
        {"/api/copy", formRoute(opts, handleCopy)},
        {"/api/move", formRoute(opts, handleMove)},
        {"/api/install_ipk", formRoute(opts, handleInstallIpk)},
        {"/api/install_apk", formRoute(opts, handleInstallApk)},
        {"/api/opkg_update", formRoute(opts, handleOpkgUpdate)},
        {"/api/apk_update", formRoute(opts, handleApkUpdate)},
        {"/api/download_url",
         formRoute(opts, [downloads](const Options&, const Form& f) { return handleDownloadUrl(*downloads, f); })},
        {"/api/download_progress",
         formRoute(opts, [downloads](const Options&, const Form& f) { return handleDownloadProgress(*downloads, f); })},
        {"/api/compress", [opts](auto& w, auto& r) { writeReply(w, handleCompress(opts, r.body())); }},
        {"/api/decompress", [opts](auto& w, auto& r) { writeReply(w, handleDecompress(opts, r.body())); }},
    };
}

std::unique_ptr<platform::http::ServeMux> buildMux(const std::vector<Route>& routes) {
    auto mux = std::make_unique<platform::http::ServeMux>();
    for (const Route& route : routes) mux->handle(route.path, route.handler);
    return mux;
}

Handler withGate(const Options& opts, Handler next) {
    // One value alone does not turn on basic authentication: a user with an empty pass still gets
    // the LuCI gate, so the handler is wrapped either way.
    if (!opts.user.empty() && !opts.pass.empty()) return basicAuth(opts.user, opts.pass, std::move(next));
    return luciAuthMiddleware(opts.luci, std::move(next));
}

}  // namespace filemanager
