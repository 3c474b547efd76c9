/*
 * Checks the HTTP client against a live test server on a unix socket. The handler echoes what it
 * received, so the reply shows what the client sent, and a counting dialer shows when a connection
 * was reused or replaced. The error texts are compared with those of Go's client.
 */
#include "platform/http/client.h"

#include <gtest/gtest.h>

#include <atomic>

#include "http_test_util.h"

namespace {

using namespace httptest;
using platform::Context;
using platform::http::Client;
using platform::http::ConnPtr;
using platform::http::Request;
using platform::http::ResponseWriter;

// Replies with method, target, content type and body, parted by spaces. A GET without the last two
// therefore ends in two spaces. For /slow it waits up to five seconds or until the request's
// context ends.
void echoRequest(ResponseWriter& w, Request& r) {
    if (r.path() == "/slow") {
        r.context().waitFor(5s);
        return;
    }
    std::string body;
    char buf[512];
    for (auto got = r.body().read(buf, sizeof buf); got && *got > 0; got = r.body().read(buf, sizeof buf)) {
        body.append(buf, *got);
    }
    w.header().set("X-Seen-Host", r.host());
    w.write(r.method() + " " + r.target() + " " + r.header().get("Content-Type") + " " + body);
}

// Dials the test server's unix socket and keeps every connection it made.
struct CountingDialer {
    std::string path;
    std::vector<platform::http::Conn*> made;
    // The returned function keeps a pointer to this object, so the dialer has to outlive the
    // client that uses it.
    Client::Dialer dialer() {
        return [this](const Context&) -> platform::Result<ConnPtr> {
            auto conn = platform::http::dialUnix(path);
            // Only a raw pointer is kept, as ownership goes to the caller. It may be used just as
            // long as the client still holds the connection.
            if (conn) made.push_back(conn->get());
            return conn;
        };
    }
};

TEST(Client, TalksOverAUnixSocketAndReusesTheConnection) {
    Watchdog dog;
    TestServer server(echoRequest, {}, true);
    CountingDialer dial{server.addr()};
    Client client(dial.dialer());
    auto got = client.get(Context::background(), "http://localhost/api/dhns/alive/?x=1");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "GET /api/dhns/alive/?x=1  ");
    EXPECT_EQ(got->header.get("X-Seen-Host"), "localhost");
    got = client.post(Context::background(), "http://localhost/api/dhns/static/", "application/json", "{\"ip\":1}");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->body, "POST /api/dhns/static/ application/json {\"ip\":1}");
    // Two requests but one dial: the second went over the connection that the first left open.
    EXPECT_EQ(dial.made.size(), 1u);
}

TEST(Client, RetriesWhenAKeptConnectionWasClosed) {
    Watchdog dog;
    TestServer server(echoRequest, {}, true);
    CountingDialer dial{server.addr()};
    Client client(dial.dialer());
    ASSERT_TRUE(client.get(Context::background(), "http://x/one"));
    // Breaks the connection while the client keeps it for reuse. The next request must then
    // succeed over a new one, which makes two dials.
    dial.made.front()->abort();
    auto got = client.get(Context::background(), "http://x/two");
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->body, "GET /two  ");
    EXPECT_EQ(dial.made.size(), 2u);
}

TEST(Client, ErrorsReadAsGoClientErrors) {
    Watchdog dog;
    TestServer server(echoRequest, {}, true);
    // The timeout is far below the five seconds that /slow may wait, so the client gives up first.
    Client client(platform::http::unixDialer(server.addr()), {.timeout = 200ms});
    struct Case {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {"http://localhost/slow",
         "Get \"http://localhost/slow\": context deadline exceeded (Client.Timeout exceeded while awaiting headers)"},
        {"https://localhost/", "Get \"https://localhost/\": unsupported protocol scheme \"https\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto got = client.get(Context::background(), c.url);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message(), c.error);
    }
    // No socket exists under this path, so the dial itself fails and its error is wrapped with the
    // method and the URL.
    Client nowhere(platform::http::unixDialer(server.addr() + ".missing"));
    auto got = nowhere.get(Context::background(), "http://localhost/");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "Get \"http://localhost/\": dial unix " + server.addr() + ".missing: connect: No such file or directory");
}

}  // namespace
