/*
 * Runs the HTTP client against loopback servers and looks at both ends: the result that send gives
 * back and the requests the server recorded. A test typically builds a server from a handler that
 * turns a SeenRequest into raw reply text, or nullopt for silence, then sends a Request through a
 * Client. A result is tested for success before its response or error is read. Some handlers refer
 * to strings and servers outside them, so these are declared first and outlive the server.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using platform::net::Client;
using platform::net::ClientOptions;
using platform::net::Request;
using testnet::LoopbackServer;
using testnet::SeenRequest;

// Answers every request with its own request line as the body.
LoopbackServer echoLine() {
    // Status 201 and the blank after "a b" are there to be checked: the first must come through
    // unchanged, the second must be trimmed from the header value.
    return LoopbackServer([](const SeenRequest& r) {
        return testnet::reply(201, r.head.substr(0, r.head.find("\r\n")), "X-Echo: a b \r\n");
    });
}

bool hasHeaderLine(const std::string& head, std::string_view name) {
    return head.find(fmt::format("\r\n{}:", name)) != std::string::npos;
}

TEST(HttpClient, SendsMethodHeadersAndBody) {
    struct Case {
        const char* name;
        Request req;
        std::string line;
        std::string body;
    };
    LoopbackServer server = echoLine();
    // libcurl by itself turns a request with a body into a POST, so the DELETE and GET rows with a
    // body check that the caller's method wins.
    const Case cases[] = {
        {"get", {"GET", server.url("/s?x=1"), {{"X-Token", "t1"}}}, "GET /s?x=1 HTTP/1.1", ""},
        {"post", {"POST", server.url("/p"), {}, "a=1&b=2"}, "POST /p HTTP/1.1", "a=1&b=2"},
        {"delete with body", {"DELETE", server.url("/d"), {}, "{}"}, "DELETE /d HTTP/1.1", "{}"},
        {"get with body", {"GET", server.url("/g"), {}, "q"}, "GET /g HTTP/1.1", "q"},
        {"put without body", {"PUT", server.url("/u")}, "PUT /u HTTP/1.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Client().send(Context::background(), c.req);
        ASSERT_TRUE(res) << res.error().message();
        EXPECT_EQ(res->status, 201);
        EXPECT_EQ(res->body, c.line);
        EXPECT_EQ(res->header("x-echo"), "a b");
        EXPECT_EQ(res->header("X-Missing"), "");
        EXPECT_FALSE(res->truncated);
        SeenRequest seen = server.seen().back();
        EXPECT_EQ(seen.body, c.body);
        // Only what the caller set: no content type or Expect of curl's own.
        EXPECT_FALSE(hasHeaderLine(seen.head, "Content-Type"));
        EXPECT_FALSE(hasHeaderLine(seen.head, "Expect"));
    }
    EXPECT_NE(server.seen()[0].head.find("\r\nX-Token: t1"), std::string::npos);
}

TEST(HttpClient, CallerContentTypeIsKept) {
    LoopbackServer server = echoLine();
    Request req{"POST", server.url("/j"), {{"Content-Type", "application/json"}}, "{}"};
    ASSERT_TRUE(Client().send(Context::background(), req));
    EXPECT_NE(server.seen().back().head.find("\r\nContent-Type: application/json"), std::string::npos);
}

TEST(HttpClient, BodyCap) {
    const std::string big(10000, 'x');
    LoopbackServer server([&](const SeenRequest&) { return testnet::reply(200, big); });
    struct Case {
        size_t cap;
        size_t kept;
        bool truncated;
    };
    // A cap of 0 means no limit. A cap equal to the body's size cuts nothing, so 10000 of 10000 is
    // not truncated, while 4096 keeps 4096 bytes and sets the flag. Being cut is no failure, and
    // the status still arrives.
    for (auto c : {Case{0, 10000, false}, Case{4096, 4096, true}, Case{10000, 10000, false}, Case{1, 1, true}}) {
        SCOPED_TRACE(c.cap);
        Request req{"GET", server.url("/big")};
        req.maxBodyBytes = c.cap;
        auto res = Client().send(Context::background(), req);
        ASSERT_TRUE(res) << res.error().message();
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.size(), c.kept);
        EXPECT_EQ(res->truncated, c.truncated);
    }
}

TEST(HttpClient, Redirects) {
    // /r3 -> /r2 -> /r1 -> /r0, which answers; /ftp points off http.
    LoopbackServer server([](const SeenRequest& r) -> std::optional<std::string> {
        size_t start = r.head.find(' ') + 1;
        std::string path = r.head.substr(start, r.head.find(' ', start) - start);
        if (path == "/r0") return testnet::reply(200, "landed");
        if (path == "/ftp") return testnet::reply(302, "", "Location: ftp://127.0.0.1/x\r\n");
        if (path == "/303" || path == "/307") return testnet::reply(std::stoi(path.substr(1)), "", "Location: /r0\r\n");
        // The digit goes down by one: '3' - '1' is the int 2, which gives "/r2". "/r0" was
        // answered above, so the number does not go below 0.
        return testnet::reply(302, "", fmt::format("Location: /r{}\r\n", path[2] - '1'));
    });
    struct Case {
        const char* path;
        int maxRedirects;
        int status;
        std::string error;
    };
    // Reaching /r0 takes three hops. A limit of 0 follows none and hands over the 302 itself, 3 is
    // just enough, and 2 fails at the third hop with an error that names the first address, not
    // the hop.
    const Case cases[] = {
        {"/r3", 0, 302, ""},
        {"/r3", 3, 200, ""},
        {"/r3", 2, 0, fmt::format("Get \"{}\": stopped after 2 redirects", server.url("/r3"))},
        {"/ftp", 5, 0, "Get"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} max {}", c.path, c.maxRedirects));
        auto res = Client(ClientOptions{0ms, c.maxRedirects}).send(Context::background(), {"GET", server.url(c.path)});
        // Status 0 marks a row where send must fail. The error is compared over the length of the
        // expected text, so the /ftp row asks for no more than a message that begins with "Get".
        if (c.status == 0) {
            ASSERT_FALSE(res);
            EXPECT_EQ(res.error().message().substr(0, c.error.size()), c.error);
            continue;
        }
        ASSERT_TRUE(res) << res.error().message();
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->header("Location"), c.status == 302 ? "/r2" : "");
        EXPECT_EQ(res->body, c.status == 200 ? "landed" : "");
    }
    // As Go: a 303 goes on as GET without the body, a 307 repeats the request.
    for (const char* path : {"/303", "/307"}) {
        SCOPED_TRACE(path);
        auto res = Client(ClientOptions{0ms, 5}).send(Context::background(), {"POST", server.url(path), {}, "x=1"});
        ASSERT_TRUE(res) << res.error().message();
        EXPECT_EQ(res->body, "landed");
        SeenRequest last = server.seen().back();
        bool repeated = std::string_view(path) == "/307";
        EXPECT_TRUE(last.head.starts_with(repeated ? "POST /r0 " : "GET /r0 ")) << last.head;
        EXPECT_EQ(last.body, repeated ? "x=1" : "");
    }
}

TEST(HttpClient, RefusesBeforeSending) {
    LoopbackServer server = echoLine();
    // The first two have a scheme that is not http. The others would break the request's layout: a
    // line break in a value or method would start a new line, a header name may hold no blank, and
    // an empty method is refused rather than taken as GET.
    const Request cases[] = {
        {"GET", "file:///etc/hostname"},
        {"GET", "ftp://127.0.0.1/x"},
        {"GET", server.url("/"), {{"X-A", "v\r\nX-Injected: 1"}}},
        {"GET", server.url("/"), {{"Bad Name", "v"}}},
        {"GET / HTTP/1.1\r\nX:", server.url("/")},
        {"", server.url("/")},
    };
    for (const auto& req : cases) {
        SCOPED_TRACE(req.url + " " + req.method);
        auto res = Client().send(Context::background(), req);
        EXPECT_FALSE(res);
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST(HttpClient, TransportFailureNamesTheRequest) {
    int port;
    {
        // The server lives for this block alone. Its port is kept past its end, so the later
        // connection finds nobody listening there.
        LoopbackServer gone = echoLine();
        port = gone.port();
    }
    std::string url = fmt::format("http://127.0.0.1:{}/s", port);
    auto res = Client().send(Context::background(), {"GET", url});
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().message().rfind(fmt::format("Get \"{}\": ", url), 0), 0u) << res.error().message();
}

TEST(HttpClient, EndsWithTimeoutOrContext) {
    LoopbackServer silent([](const SeenRequest&) { return std::nullopt; });
    struct Case {
        const char* name;
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds cancelAfter;  // 0: never
        bool contextError;
    };
    const Case cases[] = {
        {"client time-out", 300ms, 0ms, false},
        {"cancelled while waiting", 0ms, 100ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [ctx, cancel] = platform::withCancel(Context::background());
        // With cancelAfter 0 the thread ends at once. Otherwise it waits 100ms for ctx to end and
        // cancels it if it has not, while the main thread is inside send.
        std::thread canceller([&, cancel = cancel] {
            if (c.cancelAfter.count() > 0 && !ctx.waitFor(c.cancelAfter)) cancel();
        });
        auto start = platform::SteadyClock::now();
        auto res = Client(ClientOptions{c.timeout}).send(ctx, {"GET", silent.url("/slow")});
        auto took = platform::SteadyClock::now() - start;
        // Wakes the canceller if it still waits. The join has to come before the ASSERT below: a
        // failed ASSERT leaves the function, and destroying a joinable std::thread ends the
        // program.
        cancel();
        canceller.join();
        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().is(platform::contextCanceled()), c.contextError) << res.error().message();
        EXPECT_LT(took, 30s);
    }
}

TEST(HttpClient, EndedContextSendsNothing) {
    LoopbackServer server = echoLine();
    auto [ctx, cancel] = platform::withCancel(Context::background());
    cancel();
    auto res = Client().send(ctx, {"GET", server.url("/")});
    ASSERT_FALSE(res);
    EXPECT_TRUE(res.error().is(platform::contextCanceled()));
    EXPECT_TRUE(server.seen().empty());
}

TEST(HttpClient, UnsupportedSchemeIsRefusedAsGoWordsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"example.com/a.tar", ""},         {"127.0.0.1:80/x", ""},
        {"ftp://127.0.0.1/x", "ftp"},      {"FILE:///etc/hostname", "file"},
        {"localhost:8080/x", "localhost"},
    };
    for (const auto& [url, scheme] : cases) {
        SCOPED_TRACE(url);
        auto res = Client().send(Context::background(), {"GET", url});
        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().message(), fmt::format("Get \"{}\": unsupported protocol scheme \"{}\"", url, scheme));
    }
}

// What a sink saw, in order: "head STATUS REASON" and each piece.
struct SinkLog {
    std::vector<std::string> events;
    std::string body;
    size_t largestPiece = 0;
    platform::Error headError;
    platform::Error bodyError;

    // The callbacks hold this pointer, so the log has to stay where it is, neither moved nor
    // destroyed, as long as the sink is in use.
    platform::net::BodySink sink(size_t chunkBytes) {
        platform::net::BodySink s;
        s.chunkBytes = chunkBytes;
        s.onHead = [this](const platform::net::Response& head) {
            events.push_back(fmt::format("head {} {}", head.status, head.reason));
            return headError;
        };
        s.onBody = [this](std::string_view piece) {
            // How many pieces arrive depends on the network, so a run of them is noted as one
            // "body": a head and three pieces give two events.
            if (events.empty() || events.back() != "body") events.push_back("body");
            body.append(piece);
            largestPiece = std::max(largestPiece, piece.size());
            return bodyError;
        };
        return s;
    }
};

TEST(HttpClient, BodySinkGetsTheFinalReplyInBoundedPieces) {
    std::string big(200000, 'b');
    // Each seventh byte gets a letter that depends on its place, 'a' at 0, 'h' at 7, 'c' at 28, so
    // pieces lost or out of order would show.
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    LoopbackServer server([&](const SeenRequest& r) -> std::optional<std::string> {
        std::string path = r.head.substr(4, r.head.find(' ', 4) - 4);
        if (path == "/big") return testnet::reply(200, big);
        if (path == "/moved") return testnet::reply(302, "a body the client must drop", "Location: /small\r\n");
        if (path == "/small") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close";
        if (path == "/empty") return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone";
    });
    struct Case {
        const char* path;
        std::vector<std::string> events;
        std::string body;
    };
    // The sink hears of the final reply alone: /moved shows no 302 and none of its body. An empty
    // body brings no "body" event, and a 404 is delivered like other replies.
    const Case cases[] = {
        {"/big", {"head 200 X", "body"}, big},
        {"/moved", {"head 200 OK", "body"}, "until close"},
        {"/empty", {"head 200 OK"}, ""},
        {"/missing", {"head 404 Not Found", "body"}, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SinkLog log;
        auto sink = log.sink(32768);
        Request req{"GET", server.url(c.path)};
        req.sink = &sink;
        auto res = Client(ClientOptions{0ms, 10}).send(Context::background(), req);
        ASSERT_TRUE(res) << res.error().message();
        EXPECT_EQ(log.events, c.events);
        EXPECT_TRUE(log.body == c.body) << log.body.size();
        EXPECT_LE(log.largestPiece, 32768u);
        EXPECT_EQ(res->body, "");
    }
}

TEST(HttpClient, BodySinkErrorStopsTheTransferAndIsReturnedAsItIs) {
    const std::string big(1 << 20, 'x');
    LoopbackServer server([&](const SeenRequest&) { return testnet::reply(200, big); });
    for (bool inHead : {true, false}) {
        SCOPED_TRACE(inHead ? "head refused" : "piece refused");
        SinkLog log;
        (inHead ? log.headError : log.bodyError) = platform::Error("disk full");
        auto sink = log.sink(4096);
        Request req{"GET", server.url("/")};
        req.sink = &sink;
        auto res = Client().send(Context::background(), req);
        ASSERT_FALSE(res);
        // The sink's own error comes back without the "Get ...:" in front that transport failures
        // carry. The log adds a piece before it refuses it, so up to one piece of 4096 bytes may
        // be there; a refused head leaves none.
        EXPECT_EQ(res.error().message(), "disk full");
        EXPECT_LE(log.body.size(), inHead ? 0u : 4096u);
    }
}

}  // namespace

namespace {

// The request line a server saw last, or "" before any.
std::string lastLine(const LoopbackServer& server) {
    auto seen = server.seen();
    return seen.empty() ? "" : seen.back().head.substr(0, seen.back().head.find("\r\n"));
}

TEST(HttpClient, GoesThroughTheChosenProxyOnly) {
    LoopbackServer origin = echoLine();
    LoopbackServer proxy([&](const SeenRequest& r) {
        if (r.head.starts_with("GET http://files.example/hop "))
            return testnet::reply(302, "", "Location: " + origin.url("/after") + "\r\n");
        return r.head.starts_with("CONNECT") ? testnet::reply(403, "") : testnet::reply(200, "via proxy");
    });
    // What libcurl would take from the environment by itself is never used.
    ::setenv("http_proxy", proxy.url("").c_str(), 1);
    ClientOptions direct;
    direct.proxy = {};
    auto res = Client(direct).send(Context::background(), {"GET", origin.url("/d")});
    ::unsetenv("http_proxy");
    ASSERT_TRUE(res) << res.error().message();
    EXPECT_EQ(res->body, "GET /d HTTP/1.1");
    EXPECT_TRUE(proxy.seen().empty());

    ClientOptions viaProxy;
    // Names under .example do not resolve, so an answer shows that the name was left to the proxy.
    viaProxy.proxy = {proxy.hostPort(), proxy.hostPort(), ""};
    res = Client(viaProxy).send(Context::background(), {"GET", "http://files.example/x?y=1"});
    ASSERT_TRUE(res) << res.error().message();
    EXPECT_EQ(res->body, "via proxy");
    EXPECT_EQ(lastLine(proxy), "GET http://files.example/x?y=1 HTTP/1.1");
    // An https address is tunnelled; this proxy refuses the tunnel.
    res = Client(viaProxy).send(Context::background(), {"GET", "https://files.example/x"});
    EXPECT_FALSE(res);
    EXPECT_EQ(lastLine(proxy), "CONNECT files.example:443 HTTP/1.1");
    // Each hop of a redirect gets its own choice: loopback goes direct.
    viaProxy.maxRedirects = 10;
    // The proxy answers the first hop with an address on loopback, and the second hop goes there
    // directly. So the origin echoes /after, while the proxy's last line is still /hop.
    res = Client(viaProxy).send(Context::background(), {"GET", "http://files.example/hop"});
    ASSERT_TRUE(res) << res.error().message();
    EXPECT_EQ(res->body, "GET /after HTTP/1.1");
    EXPECT_EQ(lastLine(proxy), "GET http://files.example/hop HTTP/1.1");
}

}  // namespace
