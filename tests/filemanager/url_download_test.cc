#include "filemanager/url_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "filemanager/download_routes.h"
#include "filemanager/free_name.h"
#include "sandboxed.h"
#include "support/eventually.h"
#include "support/loopback_server.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testing::expectReply;
using testing::postForm;
using testing::queryForm;
using testing::Workspace;
using testnet::LoopbackServer;
using testnet::SeenRequest;

const std::string kBody = "0123456789abcdef";

// Answers by path: the replies a download meets.
std::optional<std::string> answer(const SeenRequest& r) {
    std::string path = r.head.substr(4, r.head.find(' ', 4) - 4);
    if (path == "/file") return testnet::reply(200, kBody);
    if (path == "/unsized") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kBody;
    if (path == "/missing") return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    if (path == "/hop") return testnet::reply(301, "", "Location: /file\r\n");
    if (path == "/loop") return testnet::reply(302, "", "Location: /loop\r\n");
    if (path == "/broken") return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + kBody;
    return testnet::reply(500, "");
}

// The record under `name` once Done, or the last one seen when it never is.
DownloadProgress finished(Downloads& downloads, const std::string& name) {
    std::optional<DownloadProgress> p;
    EXPECT_TRUE(testsupport::eventually([&] {
        p = downloads.table().find(name);
        return p && p->Done;
    })) << name;
    return p.value_or(DownloadProgress{});
}

class UrlDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine's proxies would apply to the made-up host names these tests use.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "no_proxy"})
            ::unsetenv(name);
    }

    Reply start(const std::string& url, const std::string& filename, const std::string& dir = "dl") {
        return handleDownloadUrl(downloads, postForm({{"url", url}, {"filename", filename}, {"dir", dir}}));
    }
    DownloadProgress finished(const std::string& name) { return filemanager::finished(downloads, name); }

    Workspace ws;
    LoopbackServer server{answer};
    Downloads downloads{ws.opts.dir};
};

TEST_F(UrlDownload, OutcomesOfOneTransfer) {
    struct Case {
        const char* what;
        std::string url;
        int64_t total;
        int64_t current;
        std::string error;  // a prefix; "*" for any non-empty text
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"with length", server.url("/file"), 16, 16, "", kBody},
        {"without length", server.url("/unsized"), -1, 16, "", kBody},
        {"redirected", server.url("/hop"), 16, 16, "", kBody},
        {"not found", server.url("/missing"), 0, 0, "http error: 404 Not Found", std::nullopt},
        {"redirect loop", server.url("/loop"), 0, 0,
         fmt::format("Get \"{}\": stopped after 10 redirects", server.url("/loop")), std::nullopt},
        {"body cut short", server.url("/broken"), 1000, 16, "*", kBody},
        {"no scheme", "example.com/a", 0, 0, "Get \"example.com/a\": unsupported protocol scheme \"\"", std::nullopt},
        // Last: the test server waits a few seconds for a request head that a TLS hello never completes.
        {"TLS to a plain server", "https://" + server.hostPort() + "/file", 0, 0, "*", std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = fmt::format("f{}.bin", n++);
        expectReply(start(c.url, name), 200, fmt::format("{{\"filename\":\"{}\",\"success\":true}}\n", name));
        DownloadProgress p = finished(name);
        EXPECT_EQ(p.URL, c.url);
        EXPECT_EQ(p.Filename, name);
        EXPECT_EQ(p.Total, c.total);
        EXPECT_EQ(p.Current, c.current);
        if (c.error == "*") {
            EXPECT_NE(p.Error, "");
        } else {
            EXPECT_EQ(c.error.empty() ? p.Error : p.Error.substr(0, c.error.size()), c.error);
        }
        EXPECT_EQ(ws.exists("dl/" + name), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(ws.read("dl/" + name), *c.file);
        }
    }
    // Refused replies create nothing, not even the directory.
    Downloads fresh(ws.opts.dir);
    fresh.start(server.url("/missing"), "x", "never/made");
    filemanager::finished(fresh, "x");
    EXPECT_FALSE(ws.exists("never"));
}

TEST_F(UrlDownload, ProgressRouteRepliesAndRefusals) {
    expectReply(start(server.url("/file"), ""), 400, "missing url or filename\n");
    expectReply(start("", "a"), 400, "missing url or filename\n");
    expectReply(handleDownloadProgress(downloads, queryForm({})), 400, "missing filename\n");
    expectReply(handleDownloadProgress(downloads, queryForm({{"filename", "never"}})), 404, "not found\n");
    // A progress value in the body is not read: the route takes the query only.
    expectReply(handleDownloadProgress(downloads, postForm({{"filename", "never"}})), 400, "missing filename\n");

    start(server.url("/file"), "ok.txt");
    start(server.url("/missing"), "gone.txt");
    finished("ok.txt");
    finished("gone.txt");
    // Keys in field order; the error only when there is one.
    expectReply(handleDownloadProgress(downloads, queryForm({{"filename", "ok.txt"}})), 200,
                fmt::format(R"({{"url":"{}","filename":"ok.txt","total":16,"current":16,"done":true}})"
                            "\n",
                            server.url("/file")));
    expectReply(handleDownloadProgress(downloads, queryForm({{"filename", "gone.txt"}})), 200,
                fmt::format(R"({{"url":"{}","filename":"gone.txt","total":0,"current":0,"done":true,)"
                            R"("error":"http error: 404 Not Found"}})"
                            "\n",
                            server.url("/missing")));
}

TEST_F(UrlDownload, FreeNameIsWrittenAndReportedUnderBothNames) {
    ws.write("dl/a.tar.gz", "old");
    ws.write("dl/a.tar (1).gz", "older");
    start(server.url("/file"), "a.tar.gz");
    DownloadProgress p = finished("a.tar.gz");
    EXPECT_EQ(p.Filename, "a.tar (2).gz");
    EXPECT_EQ(ws.read("dl/a.tar (2).gz"), kBody);
    EXPECT_EQ(ws.read("dl/a.tar.gz"), "old");
    auto again = downloads.table().find("a.tar (2).gz");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Current, 16);
}

TEST_F(UrlDownload, NameIsClaimedInTheFolderAndStaysBelowTheWorkDirectory) {
    ws.mkdir("dl/have");
    ws.write("dl/z", "taken");
    struct Case {
        const char* dir;
        std::string filename;
        std::string recorded;  // the record's Filename
        const char* lands;     // relative to the work directory; empty: nothing written
        std::string error;     // a prefix
    };
    const Case cases[] = {
        {"dl", "../../../escape.txt", "../../../escape.txt", "dl/escape.txt", ""},
        {"../..", "/abs.txt", "/abs.txt", "abs.txt", ""},
        {"dl", "have/x.bin", "have/x.bin", "dl/have/x.bin", ""},
        // Only the folder of `dir` is made: a name in a missing folder fails.
        {"fp", "sub/x.bin", "sub/x.bin", "", "open " + ws.path("fp/sub/x.bin") + ": no such file or directory"},
        // The folder itself is a taken name.
        {"dl", ".", " (1).", "dl/ (1).", ""},
        // ".." is cleaned away in each candidate: this one names dl/z, taken, and the next a missing folder.
        {"dl", "x.y/../z", "x.y/. (1)./z", "", "open " + ws.path("dl/x.y/. (1)./z") + ": no such file or directory"},
        {"dl", std::string("n\0ul", 4), std::string("n\0ul", 4), "", "open " + ws.path("dl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        start(server.url("/file"), c.filename, c.dir);
        DownloadProgress p = finished(c.filename);
        EXPECT_EQ(p.Filename, c.recorded);
        EXPECT_EQ(p.Error.substr(0, c.error.size()), c.error);
        if (*c.lands) {
            EXPECT_EQ(p.Error, "");
            EXPECT_EQ(ws.read(c.lands), kBody);
        } else {
            EXPECT_NE(p.Error, "");
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(ws.path("fp")));
    EXPECT_FALSE(ws.exists("fp/sub"));
    EXPECT_EQ(ws.read("dl/z"), "taken");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ws.opts.dir).parent_path() / "escape.txt"));
}

TEST_F(UrlDownload, ProxiesComeFromTheEnvironmentNames) {
    LoopbackServer proxy([](const SeenRequest& r) {
        return r.head.starts_with("CONNECT") ? testnet::reply(403, "") : testnet::reply(200, kBody);
    });
    struct Case {
        const char* name;  // the variable set; the other spelling is left empty
        std::string url;
        std::string line;  // the request line the proxy sees
    };
    const Case cases[] = {
        {"HTTP_PROXY", "http://files.example/a.bin", "GET http://files.example/a.bin HTTP/1.1"},
        {"http_proxy", "http://files.example/b.bin", "GET http://files.example/b.bin HTTP/1.1"},
        {"HTTPS_PROXY", "https://files.example/c.bin", "CONNECT files.example:443 HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv(c.name, proxy.hostPort().c_str(), 1);
        Downloads viaEnv(ws.opts.dir);
        ::unsetenv(c.name);
        viaEnv.start(c.url, "p.bin", "px");
        DownloadProgress p = filemanager::finished(viaEnv, "p.bin");
        auto seen = proxy.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().head.substr(0, seen.back().head.find("\r\n")), c.line);
        // Through a plain proxy the body arrives; the refused tunnel is the transfer's error.
        EXPECT_EQ(p.Error.empty(), c.url.starts_with("http:")) << p.Error;
    }
    // NO_PROXY sends a host direct (here: would-be outside traffic, so it is asked only).
    ::setenv("HTTP_PROXY", proxy.hostPort().c_str(), 1);
    ::setenv("no_proxy", "files.example", 1);
    auto options = platform::net::ClientOptions();
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("no_proxy");
    EXPECT_EQ(options.proxy.proxyFor(platform::net::urlTarget("http://files.example/a")), "");
    EXPECT_EQ(options.proxy.proxyFor(platform::net::urlTarget("http://other.example/a")), "http://" + proxy.hostPort());
}

TEST(UrlDownloadOnAFullDisk, WriteFailureEndsTheTransferAndKeepsWhatWasWritten) {
    std::string disk = testing::smallDisk("256k");
    if (disk.empty()) return;
    const std::string big(400 << 10, 'd');
    LoopbackServer server([&](const SeenRequest&) { return testnet::reply(200, big); });
    Downloads downloads(disk);
    downloads.start(server.url("/big"), "big.bin", "dl");
    DownloadProgress p = finished(downloads, "big.bin");
    ASSERT_TRUE(p.Done);
    EXPECT_EQ(p.Error, "write " + disk + "/dl/big.bin: no space left on device");
    EXPECT_EQ(p.Total, 400 << 10);
    EXPECT_GT(p.Current, 0);
    // The chunk that failed may have been written in part; it is not counted.
    EXPECT_GE(static_cast<int64_t>(std::filesystem::file_size(disk + "/dl/big.bin")), p.Current);
}

TEST(FreeName, CandidatesAndExclusiveClaims) {
    const std::tuple<const char*, int, const char*> names[] = {
        {"a.tar.gz", 0, "a.tar.gz"}, {"a.tar.gz", 2, "a.tar (2).gz"},
        {"notes", 1, "notes (1)"},   {".profile", 1, " (1).profile"},
        {"x.", 3, "x (3)."},
    };
    for (const auto& [name, counter, want] : names) EXPECT_EQ(candidateName(name, counter), want);

    Workspace ws;
    // A link left at the name is a taken name: its target is never created.
    ASSERT_EQ(::symlink("../outside.txt", ws.path("f.txt").c_str()), 0);
    auto first = claimFreeName(ws.opts.dir, "f.txt");
    auto second = claimFreeName(ws.opts.dir, "f.txt");  // while the first is still open
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "f (1).txt");
    EXPECT_EQ(second->name, "f (2).txt");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ws.opts.dir).parent_path() / "outside.txt"));

    ws.write("file", "x");
    auto failed = claimFreeName(ws.path("file"), "a");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().name, "a");
    EXPECT_EQ(failed.error().error.message(), "open " + ws.path("file") + "/a: not a directory");
}

}  // namespace
}  // namespace filemanager
