/*
 * Checks how the built-in page and its assets are served, by sending GET requests through a whole
 * mux and reading the status, headers and body a recorder caught. The fixture builds that mux from
 * the real route table, so route matching, redirects and content types are tested along with the
 * handlers. Expected bodies are read from pageAssets() itself, so an edit of the page needs no
 * change here. The last test calls pageRoute directly, because it needs a tree that lacks the
 * page.
 */
#include "filemanager/page_routes.h"

#include <gtest/gtest.h>

#include "filemanager/page_assets.h"
#include "filemanager/route_table.h"
#include "platform/http/recorder.h"
#include "workspace.h"

namespace filemanager {
namespace {

using platform::http::Recorder;
using platform::http::Request;

class PageRoutes : public ::testing::Test {
protected:
    Recorder get(const std::string& target) {
        auto r = Request::make("GET", target);
        EXPECT_TRUE(r) << target;
        Recorder rec;
        mux->serve(rec, *r);
        return rec;
    }

    // Declared before mux, whose initializer reads ws.opts: members are initialized in order of
    // declaration.
    testing::Workspace ws;
    std::unique_ptr<platform::http::ServeMux> mux = buildMux(routeTable(ws.opts));
};

TEST_F(PageRoutes, ThePageTakesTheRootAndEveryPathNoRouteTakes) {
    std::string_view page = pageAssets().file("dashboard.html").value();
    // Guards the comparisons below: with an empty page they would also accept empty replies.
    ASSERT_TRUE(page.starts_with("<!doctype html>"));
    for (const char* target : {"/", "/api/unknown", "/somewhere/else?x=1"}) {
        Recorder rec = get(target);
        EXPECT_EQ(rec.status(), 200) << target;
        EXPECT_EQ(rec.sentHeader().get("Content-Type"), "text/html; charset=utf-8") << target;
        EXPECT_EQ(rec.body(), page) << target;
    }
    // The assets' own name goes to its subtree, not to the page.
    EXPECT_EQ(get("/static").sentHeader().get("Location"), "/static/");
}

TEST_F(PageRoutes, BuiltInAssetsServedAsFiles) {
    struct Case {
        const char* target;
        int status;
        const char* contentType;
        // Relative to the request's folder: "vs/" from /static/vs and "./" from
        // /static/vs/index.html both lead to /static/vs/. Empty where no redirect is expected.
        const char* location;
    };
    const Case cases[] = {
        {"/static/vs/loader.js", 200, "text/javascript; charset=utf-8", ""},
        {"/static/vs/editor/editor.main.css", 200, "text/css; charset=utf-8", ""},
        {"/static/vs/nls.messages.zh-cn.js", 200, "text/javascript; charset=utf-8", ""},
        {"/static/favicon.svg", 200, "image/svg+xml", ""},
        {"/static/fontawesome-webfont.woff2", 200, "font/woff2", ""},
        {"/static/tailwind.css", 200, "text/css; charset=utf-8", ""},
        {"/static/dashboard.html", 200, "text/html; charset=utf-8", ""},
        {"/static/vs/", 200, "text/html; charset=utf-8", ""},
        {"/static/vs", 301, "", "vs/"},
        {"/static/vs/index.html", 301, "", "./"},
        {"/static/missing.js", 404, "text/plain; charset=utf-8", ""},
        {"/static/vs/nls.messages.de.js", 404, "text/plain; charset=utf-8", ""},  // one language only
    };
    for (const Case& c : cases) {
        Recorder rec = get(c.target);
        EXPECT_EQ(rec.status(), c.status) << c.target;
        EXPECT_EQ(rec.sentHeader().get("Content-Type"), c.contentType) << c.target;
        EXPECT_EQ(rec.sentHeader().get("Location"), c.location) << c.target;
        // Holds for each case, the redirects and the 404s included.
        EXPECT_FALSE(rec.sentHeader().has("Last-Modified")) << c.target;
    }
    EXPECT_EQ(get("/static/missing.js").body(), "404 page not found\n");
    EXPECT_EQ(get("/static/favicon.svg").body(), pageAssets().file("favicon.svg").value());

    std::string editorList = get("/static/vs/").body();
    // Folders are listed with a trailing slash and files without. Each entry is searched for by
    // itself, so their order and further entries are left open.
    for (const char* entry : {"<a href=\"base/\">base/</a>", "<a href=\"basic-languages/\">basic-languages/</a>",
                              "<a href=\"editor/\">editor/</a>", "<a href=\"language/\">language/</a>",
                              "<a href=\"loader.js\">loader.js</a>"}) {
        EXPECT_NE(editorList.find(entry), std::string::npos) << entry;
    }
}

TEST(PageRoute, TreeWithoutThePage) {
    // Holds one file under another name, so it is the lookup of dashboard.html that fails, not a
    // tree without files.
    platform::http::StaticTree empty(std::vector<platform::http::StaticTree::File>{{"other.html", "x"}});
    auto r = Request::make("GET", "/");
    Recorder rec;
    pageRoute(empty)(rec, *r);
    EXPECT_EQ(rec.status(), 500);
    EXPECT_EQ(rec.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(rec.body(), "dashboard.html not found\n");
}

}  // namespace
}  // namespace filemanager
