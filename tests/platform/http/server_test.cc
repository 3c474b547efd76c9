/*
 * Sends hand-written HTTP requests to a server running in the test process and compares what comes
 * back on the socket with exact text. A typical test gives a TestServer a handler, talks to it
 * through a Session or a raw connection, and checks the reply's head and body separately. Raw
 * connections serve where timing matters: holding a body back, half-closing, or reading while
 * another thread writes. State that a handler captures is declared before the server, so it is
 * destroyed after it. The closing tests work on listeners directly, covering bind errors, accept
 * time-outs and connection deadlines.
 */
#include "platform/http/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <future>

#include "http_test_util.h"
#include "platform/exec/exec.h"
#include "platform/http/router.h"
#include "support/eventually.h"

namespace {

using namespace httptest;
using platform::http::Request;
using platform::http::ResponseWriter;

// Collects the body in pieces of up to 1000 bytes. A read error ends the loop just as the end of
// the body does, so the caller gets whatever arrived before it and cannot tell the two apart.
std::string readBody(Request& r) {
    std::string out;
    char buf[1000];
    for (;;) {
        auto got = r.body().read(buf, sizeof buf);
        if (!got || *got == 0) return out;
        out.append(buf, *got);
    }
}

// Echoes method, path, the query value "q" and the body.
void echo(ResponseWriter& w, Request& r) {
    // The body is read to its end before the first write. For a request with Expect: 100-continue
    // this read is also what lets the client start sending.
    std::string body = readBody(r);
    w.write(r.method() + " " + r.path() + " q=" + r.query().get("q") + " body=" + body);
}

TEST(Server, KeepAliveFollowsTheListenerSetting) {
    Watchdog dog;
    for (bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive ? "keep-alive on" : "keep-alive off");
        TestServer server(echo, {.keepAlive = keepAlive});
        Session session(server);
        // The query value is sent escaped and must come back decoded: a%20b becomes "a b".
        auto [head, body] = session.ask("GET /one?q=a%20b HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(statusLine(head), "HTTP/1.1 200 OK");
        EXPECT_EQ(body, "GET /one q=a b body=");
        // "GET /one q=a b body=" is 20 bytes: 4 for the method and space, 4 for the path, 3 for "
        // q=", 3 for the value and 6 for " body=".
        EXPECT_EQ(headerOf(head, "Content-Length"), "20");
        EXPECT_EQ(headerOf(head, "Content-Type"), "text/plain; charset=utf-8");
        EXPECT_FALSE(headerOf(head, "Date").empty());
        if (keepAlive) {
            // HTTP/1.1 connections persist by default, so no Connection header is needed. The
            // second request on the same session shows that the connection really stayed open.
            EXPECT_EQ(headerOf(head, "Connection"), "");
            EXPECT_EQ(session.ask("POST /two HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc").second,
                      "POST /two q= body=abc");
        } else {
            EXPECT_EQ(headerOf(head, "Connection"), "close");
            EXPECT_TRUE(session.reader.atEnd());
        }
    }
}

// Connection threads are kept for reuse; more clients than idle threads, twice over, are
// all answered, and the second round runs on threads the first one left behind.
TEST(Server, ManyClientsAtOnceAreAllAnswered) {
    Watchdog dog;
    TestServer server(echo, {.keepAlive = false});
    for (int round = 0; round < 2; ++round) {
        std::vector<std::future<std::string>> answers;
        for (int i = 0; i < 40; ++i) {
            // The index is captured by value because the loop changes it while tasks run. The
            // server can be captured by reference: futures from std::async wait for their task
            // when destroyed, and they go before the server does.
            answers.push_back(std::async(std::launch::async, [&server, i] {
                Session session(server);
                return session.ask("GET /c" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n").second;
            }));
        }
        // Waiting for all 40 answers here keeps the rounds apart, so the second starts after the
        // clients of the first are done. The path carries the index, which would expose a reply
        // sent to the wrong client.
        for (int i = 0; i < 40; ++i) EXPECT_EQ(answers[i].get(), "GET /c" + std::to_string(i) + " q= body=");
    }
}

TEST(Server, ClientAskingToCloseIsClosed) {
    Watchdog dog;
    TestServer server(echo);
    // The server's keep-alive setting is left at its default, so the close comes from the request:
    // once by header, once by version. HTTP/1.0 does not persist unless asked, and it needs no
    // Host header.
    const char* requests[] = {
        "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "GET / HTTP/1.0\r\n\r\n",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        Session session(server);
        auto [head, body] = session.ask(request);
        EXPECT_EQ(body, "GET / q= body=");
        EXPECT_TRUE(session.reader.atEnd());
    }
}

TEST(Server, ReadsChunkedAndContinuedBodies) {
    Watchdog dog;
    TestServer server(echo);
    auto conn = server.connect();
    ReplyReader reader(*conn);
    // Chunks of 4 and 5 bytes join to the 9 bytes of "Wikipedia"; the extension after the second
    // size must not leak into the body. The next request uses the same connection, so the final
    // zero chunk must be consumed too.
    send(*conn,
         "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;ext=1\r\npedia\r\n0\r\n\r\n");
    EXPECT_EQ(reader.next().second, "POST /c q= body=Wikipedia");

    // The client holds its body back until the handler starts reading it.
    send(*conn, "PUT /e HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    // The interim reply has to arrive before the body is sent. The final reply to the same request
    // follows separately, after "hello".
    auto [interim, none] = reader.next(true);
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    send(*conn, "hello");
    auto [head, body] = reader.next();
    EXPECT_EQ(statusLine(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(body, "PUT /e q= body=hello");
}

// The handler answers without touching the body, so the first status line the client sees is 413,
// not 100. The connection cannot be reused, because the server cannot know whether the announced
// 100000 bytes will still follow.
TEST(Server, RefusalWithoutReadingSendsNoContinueAndCloses) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request&) { platform::http::error(w, "too big", 413); });
    Session session(server);
    auto [head, body] =
        session.ask("POST /u HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 100000\r\n\r\n");
    EXPECT_EQ(statusLine(head), "HTTP/1.1 413 Request Entity Too Large");
    EXPECT_EQ(headerOf(head, "Connection"), "close");
    EXPECT_EQ(body, "too big\n");
    EXPECT_TRUE(session.reader.atEnd());
}

TEST(Server, RefusalSurvivesALargeUnreadBody) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request&) { platform::http::error(w, "refused", 403); });
    auto conn = server.connect();
    // This is 8,388,608 bytes that the handler ignores. Closing a TCP socket with unread input can
    // reset the connection and cost the client its reply, so the server has to go on taking in the
    // body after answering.
    std::string body(8 << 20, 'x');
    // The whole body goes out before the client reads anything, as a simple uploader does.
    auto err = conn->write("POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n" + body);
    EXPECT_FALSE(err) << err.message();
    std::string reply = readAll(*conn);
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 403 Forbidden");
    // The blank line directly before the text ties the match to the whole body, not just its last
    // words.
    EXPECT_TRUE(reply.ends_with("\r\n\r\nrefused\n")) << reply;
}

// After a reply sent before its body was read, the server drains the body only for a while: a
// client that keeps sending, so there is always something to read, is still let go.
TEST(Server, ClientThatKeepsSendingIsLetGo) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request&) { platform::http::error(w, "refused", 403); });
    auto conn = server.connect();
    // The announced length is 10^12 bytes, about 15 million of the 64 KiB chunks below, so the
    // body cannot run out during the test and the server has to give up first.
    send(*conn, "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000000\r\n\r\n");
    // Sends until the server has closed the connection.
    auto sending = std::async(std::launch::async, [&] {
        // The loop has no other exit than a failed write, whose error becomes the future's result.
        // It runs beside the main thread, which reads the reply from the same connection.
        std::string chunk(64 << 10, 'x');
        for (;;) {
            if (auto err = conn->write(chunk)) return err;
        }
    });
    EXPECT_EQ(statusLine(readAll(*conn)), "HTTP/1.1 403 Forbidden");
    // The result is kept and checked without ending the test, so that the abort below is still
    // reached. Leaving early would block in the future's destructor while the loop kept writing.
    bool closed = sending.wait_for(testsupport::kEventually) == std::future_status::ready;
    EXPECT_TRUE(closed) << "still draining the client";
    // If the server has not closed by now, this makes the next write fail, so the get() below can
    // return.
    conn->abort();
    EXPECT_TRUE(sending.get());
}

TEST(Server, MalformedRequestsGetGoAnswersAndServingGoesOn) {
    Watchdog dog;
    TestServer server(echo);
    // The expected replies carry no Date or Content-Length: their end is marked by the close, and
    // the body repeats the status text.
    const std::string kTooLarge =
        "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: "
        "close\r\n\r\n431 Request Header Fields Too Large";
    // The small cases fail for different reasons: a request line without a version, a path escape
    // whose digits are not hexadecimal, and an HTTP/1.1 request without Host.
    const std::pair<std::string, std::string> cases[] = {
        {"NOT A REQUEST\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n400 Bad "
         "Request"},
        {"GET /a%zz HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n400 Bad "
         "Request"},
        {"GET / HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request: missing required Host header\r\nContent-Type: text/plain; "
         "charset=utf-8\r\nConnection: close\r\n\r\n400 Bad Request: missing required Host header"},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1100000, 'a') + "\r\n\r\n", kTooLarge},
        // Fields too long for the parser to keep, though the head is within the limit.
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(65534, 'a') + "\r\n\r\n", kTooLarge},
        {"GET / HTTP/1.1\r\nHost: x\r\n" + std::string(70000, 'N') + ": v\r\n\r\n", kTooLarge},
    };
    for (const auto& [request, reply] : cases) {
        // The trace keeps the first 40 characters, since one request is over a megabyte long.
        SCOPED_TRACE(request.substr(0, 40));
        auto conn = server.connect();
        std::string got;
        // Reading starts before the request is written, so a refusal sent halfway through a large
        // head is picked up at once. The write's result is ignored because the server may close
        // before taking everything.
        std::thread reader([&] { got = readAll(*conn); });
        (void)conn->write(request);
        // The thread fills the string, so it must be joined before the comparison.
        reader.join();
        EXPECT_EQ(got, reply);
    }
    // A fresh connection shows that the refusals above ended their own connections and not the
    // server.
    EXPECT_EQ(Session(server).ask("GET /after HTTP/1.1\r\nHost: x\r\n\r\n").second, "GET /after q= body=");
}

TEST(Server, NotFoundIsGoByteForByte) {
    Watchdog dog;
    // No routes are added, so any path ends in the router's own not-found reply.
    platform::http::Router router;
    TestServer server(router.handler());
    Session session(server);
    auto [head, body] = session.ask("GET /missing HTTP/1.1\r\nHost: x\r\n\r\n");
    // The date changes from run to run, so it is taken from the reply and put back into the
    // expected head. The comparison still fixes the order of the headers and rules out extra ones.
    std::string date = headerOf(head, "Date");
    EXPECT_EQ(head,
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: "
              "nosniff\r\nDate: " +
                  date + "\r\nContent-Length: 19\r\n\r\n");
    EXPECT_EQ(body, "404 page not found\n");
    EXPECT_TRUE(date.ends_with(" GMT")) << date;
}

TEST(Server, LengthOrChunksAsTheHandlerWrites) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request& r) {
        if (r.path() == "/stream") {
            w.write("part one,");
            // Flushing sends the head before the handler has finished, when the total length is
            // still unknown. The reply therefore has to be chunked, although its text is short.
            w.flush();
            w.write(" part two");
        } else if (r.path() == "/big") {
            // Nothing is flushed here: the size alone, 200000 bytes in one write, leads to a
            // chunked reply.
            w.write(std::string(200000, 'b'));
        } else if (r.path() == "/html") {
            // No Content-Type is set, so the server derives it from the bytes: this gives
            // text/html, the plain texts give text/plain.
            w.write("<html><body>hi</body></html>");
        } else {
            // Headers go in before writeHeader, and the status before the body, since a first
            // write without a status means 200.
            w.header().set("Content-Type", "application/json");
            w.writeHeader(201);
            w.write("{}\n");
        }
    });
    auto conn = server.connect();
    ReplyReader reader(*conn);
    struct Case {
        const char* path;
        std::string status, length, chunked, type, body;
    };
    // Each row expects either a length or chunks, not both. The requests share one connection, so
    // wrong framing in one reply would also spoil the reading of the next.
    const Case cases[] = {
        {"/whole", "HTTP/1.1 201 Created", "3", "", "application/json", "{}\n"},
        {"/stream", "HTTP/1.1 200 OK", "", "chunked", "text/plain; charset=utf-8", "part one, part two"},
        {"/big", "HTTP/1.1 200 OK", "", "chunked", "text/plain; charset=utf-8", std::string(200000, 'b')},
        {"/html", "HTTP/1.1 200 OK", "28", "", "text/html; charset=utf-8", "<html><body>hi</body></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        send(*conn, std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        auto [head, body] = reader.next();
        EXPECT_EQ(statusLine(head), c.status);
        EXPECT_EQ(headerOf(head, "Content-Length"), c.length);
        EXPECT_EQ(headerOf(head, "Transfer-Encoding"), c.chunked);
        EXPECT_EQ(headerOf(head, "Content-Type"), c.type);
        EXPECT_EQ(body, c.body);
    }
}

TEST(Server, HandlerFaultAnswers500AndServingGoesOn) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request& r) {
        if (r.path() == "/late") {
            w.write("begun");
            w.flush();
        }
        // For /early this throws before anything is written, so a complete 500 can still replace
        // the reply. For /late the head and "begun" have already been flushed as 200, and the
        // status can no longer change.
        if (r.path() != "/fine") throw std::runtime_error("boom");
        w.write("fine");
    });
    {
        Session session(server);
        auto [head, body] = session.ask("GET /early HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(statusLine(head), "HTTP/1.1 500 Internal Server Error");
        EXPECT_EQ(body, "Internal Server Error\n");
        EXPECT_TRUE(session.reader.atEnd());
    }
    {
        // Once the reply has started, the connection is cut so the client sees it incomplete.
        auto conn = server.connect();
        send(*conn, "GET /late HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string got = readAll(*conn);
        EXPECT_NE(got.find("begun"), std::string::npos);
        // A chunked reply ends with a zero-size chunk. Its absence is how the client can tell a
        // cut reply from a finished one.
        EXPECT_FALSE(got.ends_with("0\r\n\r\n")) << got;
    }
    EXPECT_EQ(Session(server).ask("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n").second, "fine");
}

TEST(Server, ClientGoneCancelsTheRequestContext) {
    Watchdog dog;
    // A promise can be set once, so this handler must run for a single request; a second one would
    // throw at set_value.
    std::promise<std::string> outcome;
    std::promise<void> started;
    TestServer server([&](ResponseWriter& w, Request& r) {
        started.set_value();
        // This blocks the handler until the command ends, so the cancellation has to come from the
        // server noticing the close while the handler is busy.
        auto out = platform::exec::run(r.context(), platform::exec::Command::args({"sleep", "30"}));
        outcome.set_value(out.error.message());
        w.write("late");
    });
    auto conn = server.connect();
    send(*conn, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    // Closing before the handler has begun would test a request that might not be served at all.
    started.get_future().wait();
    auto begin = platform::SteadyClock::now();
    conn->close();
    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(testsupport::kEventually), std::future_status::ready);
    // The server may notice the close before the command starts (ThreadSanitizer slows the start):
    // then the command is refused with the context's error instead of killed.
    EXPECT_THAT(result.get(), testing::AnyOf("signal: killed", "context canceled"));
    // The limit is half of the command's 30 seconds, so a command left to finish by itself cannot
    // pass.
    EXPECT_LT(platform::SteadyClock::now() - begin, 15s) << "the command ran its course";
}

TEST(Server, ContextEndsWhenTheHandlerReturnsNotBefore) {
    Watchdog dog;
    std::optional<platform::Context> seen;
    // Starting at true makes the test fail if the handler does not run.
    std::atomic<bool> doneDuring{true};
    TestServer server([&](ResponseWriter& w, Request& r) {
        w.write(readBody(r));
        // Sampled after the body has been read to its end and a reply written: neither may end the
        // context.
        doneDuring = r.context().done();
        seen = r.context();
    });
    EXPECT_EQ(Session(server).ask("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody").second, "body");
    EXPECT_FALSE(doneDuring);
    ASSERT_TRUE(seen);
    // The client can have its reply before the context is ended, so this waits instead of checking
    // once.
    EXPECT_TRUE(seen->waitFor(testsupport::kEventually));
}

TEST(Server, TakeOverHandsOnBytesReadPastTheHead) {
    Watchdog dog;
    TestServer server([](ResponseWriter& w, Request&) {
        auto conn = w.takeOver();
        ASSERT_TRUE(conn) << conn.error().message();
        // A tunnel: echo back upper-cased whatever arrives until the peer ends.
        char buf[256];
        for (;;) {
            // Zero bytes mean that the peer has ended its sending side, which closeWrite in the
            // client brings about.
            auto got = (*conn)->read(buf, sizeof buf);
            if (!got || *got == 0) break;
            std::string s(buf, *got);
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char can hold.
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            (*conn)->write(s);
        }
        // After the takeover the writer no longer owns the connection, so writing through it must
        // report an error.
        EXPECT_TRUE(w.write("no more").message().find("hijacked") != std::string::npos);
    });
    auto conn = server.connect();
    // The first bytes travel in the same write as the head, so the server reads them with it.
    send(*conn, "GET /api/dhns/forward/ HTTP/1.1\r\nHost: x\r\n\r\nfirst-");
    send(*conn, "second");
    // Ends the client's sending side but leaves its reading side open. Without it the tunnel would
    // wait for more input while the client waited for the end of the reply.
    conn->closeWrite();
    EXPECT_EQ(readAll(*conn), "FIRST-SECOND");
}

TEST(Server, ServesOnAUnixSocket) {
    Watchdog dog;
    // The same handler and exchange as over TCP; the transport must not change the reply.
    TestServer server(echo, {}, true);
    EXPECT_EQ(Session(server).ask("GET /u?q=1 HTTP/1.1\r\nHost: unix\r\n\r\n").second, "GET /u q=1 body=");
}

TEST(Server, ListenErrorsNameTheAddress) {
    TestServer first(echo);
    // The first server still holds this address and port, so the second bind has to fail.
    auto again = platform::http::Listener::tcp(first.addr());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "listen tcp " + first.addr() + ": bind: Address already in use");
    auto noDir = platform::http::Listener::unix("/nonexistent-dir-xyz/s.sock");
    ASSERT_FALSE(noDir);
    EXPECT_EQ(noDir.error().message(), "listen unix /nonexistent-dir-xyz/s.sock: bind: No such file or directory");
}

// A listener's accept time-out ends a wait without a client; the connections it accepts are
// its own: their reads wait for their own deadlines, and (over TCP) their small writes go out
// at once.
TEST(Server, ListenerAcceptTimeoutStaysWithTheListener) {
    Watchdog dog;
    auto listener = platform::http::Listener::tcp("127.0.0.1:0");
    ASSERT_TRUE(listener) << listener.error().message();
    listener->setAcceptTimeout(50ms);
    // An elapsed time-out is not an error: the result is a success holding no connection. Callers
    // must check both levels, as the accept further down does.
    auto none = listener->accept();
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_FALSE(*none) << "a connection without a client";

    // The kernel completes the TCP handshake for a listening socket, so dialling succeeds before
    // accept is called.
    auto client = platform::http::dialTCP(listener->addr(), testsupport::kEventually);
    ASSERT_TRUE(client) << client.error().message();
    auto accepted = listener->accept();
    ASSERT_TRUE(accepted && *accepted);
    int fd = (*accepted)->fd();
    int noDelay = 0;
    socklen_t len = sizeof noDelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len), 0);
    EXPECT_EQ(noDelay, 1);
    // A read waits for its own deadline, four times the listener's time-out, not the listener's.
    auto since = platform::SteadyClock::now();
    (*accepted)->setReadDeadline(since + 200ms);
    char buf[16];
    // The client has sent nothing yet, so this read can end only by its deadline.
    auto got = (*accepted)->read(buf, sizeof buf);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "read: i/o timeout");
    EXPECT_GE(platform::SteadyClock::now() - since, 200ms);
    // Once passed, a deadline fails reads and writes even with data at hand or room to write,
    // as in Go; cleared, the data is there.
    send(**client, "hi");
    (*accepted)->setWriteDeadline(since);
    EXPECT_EQ((*accepted)->write("x").message(), "write: i/o timeout");
    // Polling sees the bytes arrive without consuming them. Once this holds, the failure of the
    // next read cannot be put down to an empty socket.
    ASSERT_TRUE(testsupport::eventually([&] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }));
    got = (*accepted)->read(buf, sizeof buf);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "read: i/o timeout");
    (*accepted)->setReadDeadline(std::nullopt);
    // The full "hi" shows that the read refused by its deadline took nothing from the stream, and
    // that the connection stays usable after a time-out.
    got = (*accepted)->read(buf, sizeof buf);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(std::string_view(buf, *got), "hi");
}

}  // namespace
