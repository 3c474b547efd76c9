/*
 * Sends in-memory requests through a Router and a ServeMux and compares status, Location, Allow
 * and body with tables of expected answers. run() builds a request, serves it into a Recorder and
 * returns that, and expectAnswers() does so for each row; both are templates, so one table format
 * fits the two classes. The handlers write their own name, which lets the body show which route
 * was chosen. Bad registrations are tested apart from the tables, since they throw before a
 * request is served.
 */
#include "platform/http/router.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/http/recorder.h"
#include "platform/http/serve_mux.h"

namespace {

using platform::http::Params;
using platform::http::Recorder;
using platform::http::Request;
using platform::http::ResponseWriter;
using platform::http::Router;
using platform::http::ServeMux;

// The name is captured by value because the handle outlives this call. Parameters follow in list
// order, so /static/a.js on the catch-all route gives "static filepath=/a.js".
platform::http::Handle answer(std::string name) {
    return [name](ResponseWriter& w, Request&, const Params& ps) {
        std::string out = name;
        for (const auto& p : ps.list()) out += " " + p.key + "=" + p.value;
        w.write(out);
    };
}

// The paths set up different near misses: /api/x/ has two methods and a final slash, /api/noslash
// has no slash, /Mixed/Case/ is not lower case, and the blank in /api/a b/ is registered decoded
// while requests carry it as %20.
Router backendRouter() {
    Router r;
    r.handle("GET", "/api/x/", answer("get x"));
    r.handle("POST", "/api/x/", answer("post x"));
    r.handle("GET", "/api/noslash", answer("noslash"));
    r.handle("POST", "/api/post/", answer("post"));
    r.handle("GET", "/Mixed/Case/", answer("mixed"));
    r.handle("GET", "/api/a b/", answer("blank"));
    r.handle("GET", "/static/*filepath", answer("static"));
    return r;
}

// An empty location or allow is compared as well, so a row fails when a header turns up that it
// does not list.
struct Case {
    const char* method;
    const char* target;
    int status;
    std::string location;
    std::string allow;
    std::string body;
};

// One request through a router or a mux.
template <class Routes>
Recorder run(const Routes& routes, const std::string& method, const std::string& target) {
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and this function
    // returns a Recorder. A target that cannot be parsed is reported and leaves the Recorder
    // unserved.
    auto req = Request::make(method, target);
    EXPECT_TRUE(req) << target;
    Recorder w;
    if (req) routes.serve(w, *req);
    return w;
}

// Routes needs only a const serve(w, request). The trace names the row, as failures are all
// reported from the same few lines below.
template <class Routes>
void expectAnswers(const Routes& routes, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        Recorder w = run(routes, c.method, c.target);
        EXPECT_EQ(w.status(), c.status);
        EXPECT_EQ(w.sentHeader().get("Location"), c.location);
        EXPECT_EQ(w.sentHeader().get("Allow"), c.allow);
        EXPECT_EQ(w.body(), c.body);
    }
}

// Near misses are redirected in one step, even when several things differ: /api/../api/x is both
// cleaned and given its slash. GET gets 301 with a small HTML body, POST gets 307, which keeps the
// method, and no body. The query stays in Location as sent, while its & becomes &amp; in the HTML.
TEST(Router, AnswersEveryMethodAndPath) {
    const Router router = backendRouter();
    // A redirect is looked for only under the request's own method, and 405 needs the exact path
    // under another one. So HEAD /api/x is 404, having no HEAD route to go to and no exact match,
    // while HEAD /api/noslash is 405. Allow is sorted and includes OPTIONS.
    expectAnswers(
        router,
        std::vector<Case>{
            {"GET", "/api/x/", 200, "", "", "get x"},
            {"POST", "/api/x/", 200, "", "", "post x"},
            {"GET", "/api/x", 301, "/api/x/", "", "<a href=\"/api/x/\">Moved Permanently</a>.\n\n"},
            {"POST", "/api/x", 307, "/api/x/", "", ""},
            {"HEAD", "/api/x", 404, "", "", "404 page not found\n"},
            {"GET", "/api/x?a=1&b=%20", 301, "/api/x/?a=1&b=%20", "",
             "<a href=\"/api/x/?a=1&amp;b=%20\">Moved Permanently</a>.\n\n"},
            {"GET", "/api/noslash/", 301, "/api/noslash", "", "<a href=\"/api/noslash\">Moved Permanently</a>.\n\n"},
            {"POST", "/api/post", 307, "/api/post/", "", ""},
            {"GET", "/API/X/", 301, "/api/x/", "", "<a href=\"/api/x/\">Moved Permanently</a>.\n\n"},
            {"POST", "/API/X/", 307, "/api/x/", "", ""},
            {"GET", "/mixed/case", 301, "/Mixed/Case/", "", "<a href=\"/Mixed/Case/\">Moved Permanently</a>.\n\n"},
            {"GET", "/api/../api/x", 301, "/api/x/", "", "<a href=\"/api/x/\">Moved Permanently</a>.\n\n"},
            {"GET", "//api//noslash", 301, "/api/noslash", "", "<a href=\"/api/noslash\">Moved Permanently</a>.\n\n"},
            {"GET", "/api/a%20b", 301, "/api/a%20b/", "", "<a href=\"/api/a%20b/\">Moved Permanently</a>.\n\n"},
            {"PUT", "/api/x/", 405, "", "GET, OPTIONS, POST", "Method Not Allowed\n"},
            {"HEAD", "/api/noslash", 405, "", "GET, OPTIONS", "Method Not Allowed\n"},
            {"POST", "/api/noslash", 405, "", "GET, OPTIONS", "Method Not Allowed\n"},
            {"DELETE", "/api/x", 404, "", "", "404 page not found\n"},
            {"OPTIONS", "/api/x/", 200, "", "GET, OPTIONS, POST", ""},
            {"OPTIONS", "/api/post/", 200, "", "OPTIONS, POST", ""},
            {"OPTIONS", "/nothing", 404, "", "", "404 page not found\n"},
            {"GET", "/nothing", 404, "", "", "404 page not found\n"},
            {"GET", "/", 404, "", "", "404 page not found\n"},
            {"GET", "/static/vs/loader.js", 200, "", "", "static filepath=/vs/loader.js"},
            {"GET", "/static/", 200, "", "", "static filepath=/"},
            {"GET", "/static", 301, "/static/", "", "<a href=\"/static/\">Moved Permanently</a>.\n\n"},
            {"GET", "/STATIC/a.js", 301, "/static/a.js", "", "<a href=\"/static/a.js\">Moved Permanently</a>.\n\n"},
        });
}

TEST(Router, PlainAnswersCarryGoHeaders) {
    const Router router = backendRouter();
    for (const char* target : {"/nothing", "/api/x/"}) {
        SCOPED_TRACE(target);
        // PATCH has no route on /api/x/, so the two targets cover the 404 and the 405 answer.
        Recorder w = run(router, std::string(target) == "/nothing" ? "GET" : "PATCH", target);
        EXPECT_EQ(w.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(w.sentHeader().get("X-Content-Type-Options"), "nosniff");
    }
    // The type follows the body: the GET redirect carries HTML, the POST redirect carries nothing
    // and so names no type.
    EXPECT_EQ(run(router, "GET", "/api/x").sentHeader().get("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(run(router, "POST", "/api/x").sentHeader().get("Content-Type"), "");
}

// A registration that could never be matched clearly must throw when it is made, not when a
// request arrives.
TEST(Router, BadRegistrationsFailAtOnce) {
    struct Bad {
        const char* method;
        const char* path;
        bool withHandle;
    };
    // Besides empty or relative paths and a missing handle, these are a duplicate, a catch-all
    // beside a fixed path in either order, a second catch-all in one place, a star inside a
    // segment, a star without a name, and a colon parameter.
    const Bad cases[] = {
        {"", "/a", true},
        {"GET", "", true},
        {"GET", "a/b", true},
        {"GET", "/free", false},
        {"GET", "/taken", true},
        {"GET", "/files/*rest", true},
        {"GET", "/tree/x", true},
        {"GET", "/a*b", true},
        {"GET", "/c/*", true},
        {"GET", "/user/:id", true},
        {"GET", "/tree/*other", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // A fresh router for each row keeps one registration from causing the next row's conflict.
        Router r;
        r.handle("GET", "/taken", answer("t"));
        r.handle("GET", "/files/x", answer("f"));
        r.handle("GET", "/tree/*rest", answer("tree"));
        EXPECT_THROW(r.handle(c.method, c.path, c.withHandle ? answer("n") : nullptr), std::invalid_argument);
    }
    // Neither another method on the same path nor the same path with a final slash counts as a
    // duplicate.
    Router r;
    r.handle("GET", "/taken", answer("t"));
    EXPECT_NO_THROW(r.handle("POST", "/taken", answer("t")));
    EXPECT_NO_THROW(r.handle("GET", "/taken/", answer("t")));
}

// The mux looks at paths only, so DELETE reaches the same handler as GET. Its redirects are 301
// even for POST, unlike the router's 307.
TEST(ServeMux, MatchesSubtreesAndCleansPaths) {
    ServeMux mux;
    auto named = [](std::string name) {
        // Echoing the path shows that a subtree handler receives it whole, with /static/ still in
        // front.
        return [name](ResponseWriter& w, Request& r) { w.write(name + " " + r.method() + " " + r.path()); };
    };
    mux.handle("/static/", named("static"));
    mux.handle("/", named("page"));
    mux.handle("/api/list", named("list"));
    // The rows below still expect "list" from /api/list, so the refused second handler must not
    // have replaced the first.
    EXPECT_THROW(mux.handle("/api/list", named("again")), std::invalid_argument);
    EXPECT_THROW(mux.handle("", named("empty")), std::invalid_argument);

    // The more specific pattern wins over "/", which takes what is left, such as /api/unknown.
    // /static is redirected to its subtree although "/" would match it too.
    expectAnswers(
        mux, std::vector<Case>{
                 {"GET", "/api/list", 200, "", "", "list GET /api/list"},
                 {"DELETE", "/api/list", 200, "", "", "list DELETE /api/list"},
                 {"GET", "/api/unknown", 200, "", "", "page GET /api/unknown"},
                 {"GET", "/static/vs/loader.js", 200, "", "", "static GET /static/vs/loader.js"},
                 {"GET", "/static?x=1", 301, "/static/?x=1", "", "<a href=\"/static/?x=1\">Moved Permanently</a>.\n\n"},
                 {"POST", "/api/../static/a", 301, "/static/a", "", ""},
                 {"GET", "/a//b/", 301, "/a/b/", "", "<a href=\"/a/b/\">Moved Permanently</a>.\n\n"},
             });
}

}  // namespace
