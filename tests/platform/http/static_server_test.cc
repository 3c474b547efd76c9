/*
 * Sends GET requests through a file server mounted at /static/ over a small in-memory tree, and
 * compares status, headers and body with exact text. The request tests go through get(), which
 * makes a new handler and recorder per call, so they share only the constant tree. The last test
 * leaves HTTP out and checks the tree itself: which path lists its constructor refuses, and how
 * directories, listings and files are looked up.
 */
#include "platform/http/static_server.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/http/recorder.h"

namespace platform::http {
namespace {

// Built on first use and then shared. The mix of entries matters: docs/ holds an index.html and is
// answered with it, while vs/ and the root hold none and are answered with a listing. A new file
// directly under the root or vs/ also changes the expected listing text.
const StaticTree& tree() {
    static const StaticTree t({
        {"page.html", "<p>page</p>"},
        {"a&b<c>.txt", "x"},
        {"x:y", "colon"},
        {"vs/loader.js", "define();"},
        {"vs/base/worker/main.js", "0123456789"},
        {"docs/index.html", "<h1>docs</h1>"},
        {"noext", "plain words"},
    });
    return t;
}

// An empty range sends no Range header at all, so plain requests take the whole-file path.
Recorder get(const std::string& target, const std::string& range = "") {
    auto r = Request::make("GET", target);
    EXPECT_TRUE(r) << target;
    if (!range.empty()) r->header().set("Range", range);
    Recorder rec;
    staticFileServer(tree(), "/static/")(rec, *r);
    return rec;
}

TEST(StaticServer, FilesListingsRedirectsAndMisses) {
    struct Case {
        const char* target;
        int status;
        // Relative to the request's own path: "vs/" sent for /static/vs resolves to /static/vs/,
        // and "../page.html" sent for /static/page.html/ resolves to /static/page.html. Empty on
        // rows that do not redirect.
        const char* location;
        const char* contentType;
        const char* body;
    };
    // A path ending in index.html is redirected even where the tree has no such file, as with
    // /static/index.html, and the query string travels along. Listings show direct children only,
    // in byte order, with a slash after directories.
    const Case cases[] = {
        {"/static/vs/loader.js", 200, "", "text/javascript; charset=utf-8", "define();"},
        {"/static/page.html", 200, "", "text/html; charset=utf-8", "<p>page</p>"},
        {"/static/noext", 200, "", "text/plain; charset=utf-8", "plain words"},  // sniffed
        {"/static/vs", 301, "vs/", "", ""},
        {"/static/vs/base?host=h", 301, "base/?host=h", "", ""},
        {"/static/page.html/", 301, "../page.html", "", ""},
        {"/static/index.html", 301, "./", "", ""},
        {"/static/vs/index.html?q=1", 301, "./?q=1", "", ""},
        {"/static/docs/", 200, "", "text/html; charset=utf-8", "<h1>docs</h1>"},  // a directory's own index
        {"/static/missing.js", 404, "", "text/plain; charset=utf-8", "404 page not found\n"},
        {"/static/vs/missing/", 404, "", "text/plain; charset=utf-8", "404 page not found\n"},
        {"/elsewhere", 404, "", "text/plain; charset=utf-8", "404 page not found\n"},
        {"/static/vs/",
         200,
         "",
         "text/html; charset=utf-8",
         "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
         "<a href=\"base/\">base/</a>\n<a href=\"loader.js\">loader.js</a>\n</pre>\n"},
        // Names escaped for the link and for the text; a colon first would read as a scheme.
        {"/static/",
         200,
         "",
         "text/html; charset=utf-8",
         "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n"
         "<a href=\"a&amp;b%3Cc%3E.txt\">a&amp;b&lt;c&gt;.txt</a>\n<a href=\"docs/\">docs/</a>\n"
         "<a href=\"noext\">noext</a>\n<a href=\"page.html\">page.html</a>\n<a href=\"vs/\">vs/</a>\n"
         "<a href=\"./x:y\">x:y</a>\n</pre>\n"},
    };
    for (const Case& c : cases) {
        Recorder rec = get(c.target);
        EXPECT_EQ(rec.status(), c.status) << c.target;
        EXPECT_EQ(rec.sentHeader().get("Location"), c.location) << c.target;
        EXPECT_EQ(rec.sentHeader().get("Content-Type"), c.contentType) << c.target;
        EXPECT_EQ(rec.body(), c.body) << c.target;
        // Built-in files have no time.
        EXPECT_FALSE(rec.sentHeader().has("Last-Modified")) << c.target;
    }
}

TEST(StaticServer, ByteRangesOfABuiltInFile) {
    // Both ends of a range are inclusive, so 2-4 of the ten bytes "0123456789" is the three bytes
    // "234".
    Recorder part = get("/static/vs/base/worker/main.js", "bytes=2-4");
    EXPECT_EQ(part.status(), 206);
    EXPECT_EQ(part.sentHeader().get("Content-Range"), "bytes 2-4/10");
    EXPECT_EQ(part.body(), "234");
    // The last byte has offset 9, so a range that starts at 10 selects nothing and is refused
    // instead of returning an empty part.
    EXPECT_EQ(get("/static/vs/base/worker/main.js", "bytes=10-").status(), 416);
}

TEST(StaticTree, RefusesPathsThatDoNotMakeATree) {
    // Bad segments come first, then a duplicate, then a name used both as a file and as a
    // directory, with either one given first.
    const std::vector<std::vector<StaticTree::File>> bad = {
        {{"", "x"}},
        {{"/abs", "x"}},
        {{"a//b", "x"}},
        {{"a/./b", "x"}},
        {{"a/../b", "x"}},
        {{"a/", "x"}},
        {{"a", "1"}, {"a", "2"}},
        {{"a", "1"}, {"a/b", "2"}},
        {{"a/b/c", "1"}, {"a/b", "2"}},
    };
    for (const auto& files : bad) EXPECT_THROW(StaticTree{files}, std::invalid_argument) << files.back().path;

    // Directories are never listed as such; they follow from the file paths, and the empty path is
    // the root.
    StaticTree ok({{"a/b/c", "1"}, {"a/d", "2"}});
    EXPECT_TRUE(ok.isDir("") && ok.isDir("a") && ok.isDir("a/b"));
    EXPECT_FALSE(ok.isDir("a/d"));
    EXPECT_EQ(ok.list("a").size(), 2u);
    EXPECT_TRUE(ok.list("nothing").empty());
    EXPECT_EQ(ok.file("a/d"), "2");
    EXPECT_FALSE(ok.file("a"));
}

}  // namespace
}  // namespace platform::http
