/*
 * Runs requests through the whole chain: the gate checks the credentials, the mux picks a route,
 * and the route acts on a temporary workspace and writes its reply. The fixture keeps that chain
 * together, and the long test sends requests that build on each other, so their order matters. The
 * other tests cover the order of the table, the headers of a plain error reply, and when the gate
 * uses Basic authentication.
 */
#include "filemanager/route_table.h"

#include <gtest/gtest.h>

#include "filemanager/reply_writer.h"
#include "platform/http/recorder.h"
#include "workspace.h"

namespace filemanager {
namespace {

using platform::http::Recorder;
using platform::http::Request;

class RouteTable : public ::testing::Test {
protected:
    // The routes are already built here, by their member initializer. User and password must be
    // set before withGate is given the options, or the gate would be built without them.
    RouteTable() {
        ws.opts.user = "admin";
        ws.opts.pass = "secret";
        mux = buildMux(routes);
        gate = withGate(ws.opts, mux->handler());
    }

    // Basic credentials admin:secret unless `authorized` is false.
    Recorder ask(const std::string& method, const std::string& target, const std::string& contentType = "",
                 const std::string& body = "", bool authorized = true) {
        auto r = Request::make(method, target);
        EXPECT_TRUE(r) << target;
        if (authorized) r->header().add("Authorization", "Basic YWRtaW46c2VjcmV0");
        // With no content type given the header is left out altogether, rather than sent empty.
        if (!contentType.empty()) r->header().add("Content-Type", contentType);
        r->setBody(std::make_shared<platform::io::StringReader>(body));
        Recorder rec;
        gate(rec, *r);
        return rec;
    }

    testing::Workspace ws;
    std::vector<Route> routes = routeTable(ws.opts);
    // Declared before gate, so it is destroyed after the handler that was made from it.
    std::unique_ptr<platform::http::ServeMux> mux;
    platform::http::Handler gate;
};

TEST_F(RouteTable, RegistersEveryRouteInOrder) {
    std::vector<std::string> paths;
    for (const Route& r : routes) paths.push_back(r.path);
    // Compares the order as well as the names, so a new route has to be added here at its place in
    // the table.
    EXPECT_EQ(paths, (std::vector<std::string>{"/static/",          "/",
                                               "/api/upload",       "/api/list",
                                               "/api/delete",       "/api/rename",
                                               "/api/download",     "/api/mkdir",
                                               "/api/createfile",   "/api/rmdir",
                                               "/api/renamedir",    "/api/readfile",
                                               "/api/writefile",    "/api/chmod",
                                               "/api/chown",        "/api/delete_batch",
                                               "/api/copy",         "/api/move",
                                               "/api/install_ipk",  "/api/install_apk",
                                               "/api/opkg_update",  "/api/apk_update",
                                               "/api/download_url", "/api/download_progress",
                                               "/api/compress",     "/api/decompress"}));
    // A path registered twice makes buildMux throw, so a duplicate shows up when the mux is built
    // and not at some later request.
    routes.push_back(routes.front());
    EXPECT_THROW(buildMux(routes), std::invalid_argument);
}

TEST_F(RouteTable, GateThenRoutesWithTheirReplyForms) {
    // Unauthorized requests never reach a route, the page's path included.
    for (const char* target : {"/", "/api/list", "/static/app.js", "/api/mkdir?name=x"}) {
        EXPECT_EQ(ask("GET", target, "", "", false).status(), 401) << target;
    }
    // The mkdir request above would have made this folder, so its absence shows that the route did
    // not run, which the status alone would not.
    EXPECT_FALSE(ws.exists("x"));

    // The plus sign in a form body stands for a space, so the folder is "new dir". The queries
    // below write the same space as %20.
    Recorder made = ask("POST", "/api/mkdir", "application/x-www-form-urlencoded", "name=new+dir");
    EXPECT_EQ(made.body(), R"({"success":true})");
    EXPECT_FALSE(made.sentHeader().has("Content-Type"));  // labelled by the server's sniffing
    EXPECT_TRUE(ws.exists("new dir"));

    // Any method; a query value counts where the body has none.
    Recorder created = ask("PUT", "/api/createfile?dir=new%20dir&name=a.txt");
    EXPECT_EQ(created.body(), R"({"success":true})");
    // The body is the same as mkdir's, but this route labels it itself. The two forms differ on
    // purpose in these checks, so don't merge them.
    EXPECT_EQ(created.sentHeader().get("Content-Type"), "application/json");

    Recorder listed = ask("GET", "/api/list?dir=new%20dir");
    EXPECT_EQ(listed.sentHeader().get("Content-Type"), "application/json");
    // Only the start of the entry is compared; the fields after the size are left open.
    EXPECT_TRUE(listed.body().starts_with(R"([{"name":"a.txt","size":0,)")) << listed.body();

    const std::string boundary = "XyZ";
    // The folder "up" comes from the dir field and is made by the upload. Of the file name
    // "C:/tmp/u.txt" only the last element is kept, so the 8 bytes land in up/u.txt.
    std::string upload =
        "--XyZ\r\nContent-Disposition: form-data; name=\"dir\"\r\n\r\nup\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"C:/tmp/u.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nuploaded\r\n--XyZ--\r\n";
    Recorder uploaded = ask("POST", "/api/upload", "multipart/form-data; boundary=" + boundary, upload);
    EXPECT_EQ(uploaded.body(), "{\"size\":8,\"success\":true}\n");
    EXPECT_EQ(ws.read("up/u.txt"), "uploaded");

    // The archive routes read a JSON body whatever its declared type.
    Recorder packed =
        ask("POST", "/api/compress", "text/plain", R"({"paths":["up"],"target":"up.zip","format":"zip"})");
    EXPECT_EQ(packed.body(), "{\"success\":true}\n");
    EXPECT_EQ(packed.sentHeader().get("Content-Type"), "application/json");
    Recorder unpacked = ask("POST", "/api/decompress", "", R"({"archive":"up.zip","target":"new dir"})");
    EXPECT_EQ(unpacked.status(), 500);
    // The archive's name is looked up inside the target folder, which holds no up.zip. The error
    // names the full path that was tried.
    EXPECT_EQ(unpacked.body(),
              "{\"error\":\"open " + ws.path("new dir/up.zip") + ": no such file or directory\",\"success\":false}\n");
    // The file name belongs to an archive and not to a download, so there is no progress to
    // report.
    EXPECT_EQ(ask("GET", "/api/download_progress?filename=up.zip").body(), "not found\n");
    EXPECT_EQ(ask("POST", "/api/download_url", "application/x-www-form-urlencoded", "url=x").body(),
              "missing url or filename\n");

    Recorder missing = ask("GET", "/api/readfile?name=none");
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.body(), "File not found\n");
    // The page takes every path no route takes.
    Recorder unknown = ask("GET", "/api/unknown");
    EXPECT_EQ(unknown.status(), 200);
    EXPECT_EQ(unknown.sentHeader().get("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(RouteTable, ReplyFormsOnTheWire) {
    Recorder text;
    // A length set before the error must be dropped: the body sent is 19 bytes, and a client told
    // 99 would wait for the rest.
    text.header().set("Content-Length", "99");
    writeReply(text, Reply::error(500, "Failed to read dir"));
    EXPECT_FALSE(text.sentHeader().has("Content-Length"));
    EXPECT_EQ(text.sentHeader().get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(text.sentHeader().get("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(text.body(), "Failed to read dir\n");
    EXPECT_EQ(text.status(), 500);
}

TEST(Gate, BasicAuthOnlyWithBothUserAndPassword) {
    // Basic authentication takes both values; with either one empty the gate goes another way.
    for (const auto& [user, pass, basic] : {std::tuple{"u", "p", true}, {"u", "", false}, {"", "p", false}}) {
        Options opts;
        opts.user = user;
        opts.pass = pass;
        opts.luci = "http://127.0.0.1:1";  // never asked: the request has no host
        auto handler = withGate(opts, [](auto& w, auto&) { (void)w.write("route"); });
        auto r = Request::make("GET", "/api/list");
        Recorder rec;
        handler(rec, *r);
        // 401 is the Basic challenge, and 400 the answer to a request without a host. In neither
        // case does the wrapped route get to reply.
        EXPECT_EQ(rec.status(), basic ? 401 : 400) << user << ":" << pass;
    }
}

}  // namespace
}  // namespace filemanager
