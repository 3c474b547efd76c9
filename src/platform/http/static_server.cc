/*
 * The handler cuts its prefix off the request path and forces a leading slash; lookups in the tree
 * then pick a redirect, a file, an index page, a listing or a 404. The path is used in two forms:
 * the uncleaned one, whose ending decides the redirects, and the cleaned one, which is the lookup
 * key. Redirects are relative, so they hold whatever prefix was cut off. The tree is only read,
 * and nothing is kept between requests.
 */
#include "platform/http/static_server.h"

#include <fmt/format.h>

#include "platform/http/serve_content.h"
#include "platform/http/url.h"

namespace platform::http {
namespace {

constexpr std::string_view kIndexPage = "/index.html";

// Go's path.Base.
std::string_view baseName(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    // "/a/b/" has become "/a/b" by now and yields "b"; "/" stays as it is, and an empty path
    // yields ".".
    size_t slash = p.rfind('/');
    if (slash != std::string_view::npos && p.size() > 1) p.remove_prefix(slash + 1);
    return p.empty() ? "." : p;
}

// A redirect relative to the request's own path, keeping its query.
void localRedirect(ResponseWriter& w, const Request& r, std::string location) {
    if (!r.rawQuery().empty()) location += "?" + r.rawQuery();
    w.header().set("Location", location);
    w.writeHeader(301);
}

void dirList(ResponseWriter& w, const StaticTree& tree, std::string_view dir) {
    w.header().set("Content-Type", "text/html; charset=utf-8");
    std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    for (const StaticTree::Entry& e : tree.list(dir)) {
        std::string name = e.dir ? e.name + "/" : e.name;
        // A colon in the first segment would read as a scheme.
        std::string href = escapePath(name);
        // npos is the largest size, so a name without a colon fails this test, while "a:b" becomes
        // "./a:b".
        if (href.find(':') < href.find('/')) href = "./" + href;
        // Both escapes are needed: escapePath keeps "&", which htmlEscape must still encode inside
        // the attribute.
        body += fmt::format("<a href=\"{}\">{}</a>\n", htmlEscape(href), htmlEscape(name));
    }
    body += "</pre>\n";
    (void)w.write(body);
}

void serveFile(ResponseWriter& w, const Request& r, std::string_view name, std::string_view data) {
    serveContent(w, r, baseName(name), std::nullopt, StringContent(data));
}

void serveTree(ResponseWriter& w, Request& r, const StaticTree& tree, const std::string& upath) {
    // This comes before any lookup, so it redirects even where no such file exists.
    if (upath.ends_with(kIndexPage)) return localRedirect(w, r, "./");
    std::string name = pathClean(upath);
    // The handler made the path rooted, so there is a slash to drop. The root gives "", the tree's
    // key for its top directory.
    std::string_view rel = std::string_view(name).substr(1);
    bool dir = tree.isDir(rel);
    auto data = tree.file(rel);
    if (!dir && !data) return notFound(w);
    // Without the slash, a browser would resolve the page's relative links against the parent
    // directory.
    if (dir && !upath.ends_with('/')) return localRedirect(w, r, std::string(baseName(upath)) + "/");
    // "/a.txt/" is sent to "../a.txt", which resolves to "/a.txt".
    if (!dir && upath.ends_with('/')) {
        std::string_view base = baseName(upath);
        return localRedirect(w, r, "../" + std::string(base == "/" || base == "." ? "" : base));
    }
    if (!dir) return serveFile(w, r, name, *data);
    std::string index = rel.empty() ? "index.html" : std::string(rel) + "/index.html";
    if (auto page = tree.file(index)) return serveFile(w, r, index, *page);
    dirList(w, tree, rel);
}

}  // namespace

Handler staticFileServer(const StaticTree& tree, std::string prefix) {
    return [&tree, prefix = std::move(prefix)](ResponseWriter& w, Request& r) {
        if (!r.path().starts_with(prefix)) return notFound(w);
        std::string upath = r.path().substr(prefix.size());
        // With prefix "/static/", "/static/app.js" leaves "app.js"; the slash goes back on because
        // serveTree needs a rooted path.
        if (!upath.starts_with('/')) upath.insert(0, "/");
        serveTree(w, r, tree, upath);
    };
}

}  // namespace platform::http
