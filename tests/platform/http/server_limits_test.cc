// The server under hostile or careless clients: heads that never finish, many connections at
// once, and what memory they leave behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "http_test_util.h"
#include "platform/exec/exec.h"
#include "platform/process_limits.h"
#include "platform/sanitizers.h"
#include "support/eventually.h"

namespace {

using namespace httptest;
using platform::http::Request;
using platform::http::ResponseWriter;
using testsupport::eventually;
using testsupport::kEventually;

void hello(ResponseWriter& w, Request&) { w.write("hello"); }

// The process's resident memory in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// The resident memory once it stops changing: the server has taken in what was sent.
long settledResidentKiB() {
    long last = residentKiB();
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(100ms);
        long now = residentKiB();
        if (std::abs(now - last) < 512) return now;
        last = now;
    }
    return last;
}

// The threads of this process.
long threadCount() {
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
}

// Whether the open-file limit allows `n` descriptors, raised to the hard limit when needed.
bool canOpen(rlim_t n) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
    if (lim.rlim_cur < n && lim.rlim_max >= n) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    return ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur >= n;
}

// Sanitizers keep freed memory and grow every stack: their resident sizes say nothing here.
constexpr bool kSanitized = TV_SANITIZED;

// The memory tests measure the server as tarnvale serve runs it, allocator settings included.
void asTarnvaleServes() {
    static std::once_flag once;
    std::call_once(once, platform::returnFreedMemorySoon);
}

// Runs `start` with this thread on one CPU, so a server it starts counts one core: its
// threads inherit the CPU set. False when the CPU set cannot be changed.
template <class Start>
bool onOneCore(Start&& start) {
    cpu_set_t all;
    if (::sched_getaffinity(0, sizeof all, &all) != 0) return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    if (::sched_setaffinity(0, sizeof one, &one) != 0) return false;
    start();
    return ::sched_setaffinity(0, sizeof all, &all) == 0;
}

// How long after `since` the server ended the connection, reading whatever it sends; nullopt
// when it is still open `limit` after `since`. Taken from before the server's time starts, the
// time is never shorter than the server's, however late this thread runs.
std::optional<std::chrono::milliseconds> closedAfter(platform::http::Conn& conn,
                                                     platform::SteadyClock::time_point since,
                                                     std::chrono::milliseconds limit = kEventually) {
    conn.setReadDeadline(since + limit);
    char buf[256];
    for (;;) {
        auto got = conn.read(buf, sizeof buf);
        if (!got && got.error().message().find("i/o timeout") != std::string::npos) {
            conn.setReadDeadline(platform::SteadyClock::now() + kEventually);
            return std::nullopt;
        }
        if (!got || *got == 0) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(platform::SteadyClock::now() - since);
        }
    }
}

TEST(ServerLimits, HeadTimeoutClosesSlowHeadsOnly) {
    Watchdog dog;
    // Long enough that a client thread held up by a loaded machine still sends its head in time.
    constexpr auto kTimeout = 1000ms;
    TestServer server(
        [](ResponseWriter& w, Request& r) {
            // A body that comes slowly is not held to the head's time.
            char buf[16];
            std::string body;
            for (;;) {
                auto got = r.body().read(buf, sizeof buf);
                if (!got || *got == 0) break;
                body.append(buf, *got);
            }
            w.write("body=" + body);
        },
        {.keepAlive = true, .headerTimeout = kTimeout});
    struct Case {
        const char* name;
        std::string sent;  // then nothing more
    };
    const Case cases[] = {
        {"nothing sent", ""},
        {"head cut short", "GET / HTTP/1.1\r\nHost: x\r\nX-A: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto since = platform::SteadyClock::now();
        auto conn = server.connect();
        if (!c.sent.empty()) send(*conn, c.sent);
        auto closed = closedAfter(*conn, since);
        ASSERT_TRUE(closed);
        EXPECT_GE(*closed, kTimeout - 50ms);
    }

    // The head comes in pieces within the time; the body takes longer; then the connection idles.
    Session session(server);
    send(*session.conn, "POST / HTTP/1.1\r\n");
    send(*session.conn, "Host: x\r\nContent-Length: 4\r\n\r\nab");
    std::this_thread::sleep_for(kTimeout * 2);
    auto since = platform::SteadyClock::now();
    auto [head, body] = session.ask("cd");
    EXPECT_EQ(body, "body=abcd");
    // The next head has its own time, from the end of the reply.
    auto closed = closedAfter(*session.conn, since);
    ASSERT_TRUE(closed);
    EXPECT_GE(*closed, kTimeout - 50ms);
}

// A trailer field too long for the parser fails the body's reading, read by the handler or
// drained after it; the connection ends and serving goes on.
TEST(ServerLimits, TrailerTooLongEndsOnlyItsConnection) {
    Watchdog dog;
    std::atomic<bool> readFailed{false};
    TestServer server([&](ResponseWriter& w, Request& r) {
        if (r.path() == "/read") {
            char buf[256];
            for (;;) {
                auto got = r.body().read(buf, sizeof buf);
                if (!got) readFailed = true;
                if (!got || *got == 0) break;
            }
        }
        w.write("hello");
    });
    for (const char* path : {"/read", "/unread"}) {
        SCOPED_TRACE(path);
        auto conn = server.connect();
        send(*conn, std::string("POST ") + path +
                        " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: " +
                        std::string(70000, 'a') + "\r\n\r\n");
        readAll(*conn);
    }
    EXPECT_TRUE(readFailed);
    EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
}

TEST(ServerLimits, NoHeadTimeoutByDefault) {
    Watchdog dog;
    TestServer server(hello);
    Session session(server);
    EXPECT_FALSE(closedAfter(*session.conn, platform::SteadyClock::now(), 700ms));
    EXPECT_EQ(session.ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
}

// Clients that stop in the middle of a large head hold little of the server's memory:
// beyond a few KiB each they draw on a shared budget, and are refused once it is spent.
TEST(ServerLimits, StalledLargeHeadsHoldLittleMemory) {
    if (kSanitized) GTEST_SKIP() << "resident memory is meaningless under sanitizers";
    constexpr int kClients = 400;
    asTarnvaleServes();
    if (!canOpen(2 * kClients + 64)) GTEST_SKIP() << "too few descriptors allowed";
    Watchdog dog;
    TestServer server(hello);
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(1 << 20, 'a');
    long before = residentKiB();
    std::vector<ConnPtr> conns;
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t] {
            for (int i = t; i < kClients; i += 8) {
                auto conn = server.connect();
                // A refused client may find the connection closed before all of it is sent.
                (void)conn->write(head);
                static std::mutex mu;
                std::lock_guard lock(mu);
                conns.push_back(std::move(conn));
            }
        });
    }
    for (auto& s : senders) s.join();
    long grown = settledResidentKiB() - before;
    // Unbounded, the heads alone would hold 400 MiB. What stays is the shared budget, each
    // connection's small buffer and its thread's stack and allocator cache; how much of the
    // last two a thread touches grows with the CPUs running them at once (64 MiB was too
    // tight on 8 of them).
    EXPECT_LE(grown, 128 * 1000) << "KiB for " << kClients << " stalled heads";
    // Refused clients are answered 431 as their threads get to them.
    EXPECT_TRUE(eventually([&] {
        for (auto& conn : conns) {
            conn->setReadDeadline(platform::SteadyClock::now() + 1ms);
            char buf[64];
            auto got = conn->read(buf, sizeof buf);
            if (got && std::string_view(buf, *got).starts_with("HTTP/1.1 431 ")) return true;
        }
        return false;
    })) << "the budget for unfinished heads was never spent";
    // Served as ever once they are gone.
    conns.clear();
    EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
}

// Clients that connect and send nothing hold the threads that took them; accepting goes on
// beside them, and with a head time-out each of them is let go in its time, none sooner.
TEST(ServerLimits, SilentClientsDoNotHoldUpOthers) {
    Watchdog dog;
    constexpr int kSilent = 200;
    if (!canOpen(2 * kSilent + 64)) GTEST_SKIP() << "too few descriptors allowed";
    constexpr auto kTimeout = 1000ms;
    for (auto timeout : {0ms, kTimeout}) {
        SCOPED_TRACE(timeout.count() ? "with a head time-out" : "without a head time-out");
        TestServer server(hello, {.keepAlive = false, .headerTimeout = timeout});
        auto since = platform::SteadyClock::now();
        std::vector<ConnPtr> silent;
        for (int i = 0; i < kSilent; ++i) silent.push_back(server.connect());
        // Without a time-out the silent ones never leave: only a thread that was not waiting
        // behind them can answer.
        EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
        if (timeout == 0ms) {
            EXPECT_FALSE(closedAfter(*silent.front(), platform::SteadyClock::now(), 200ms)) << "closed without a time-out";
            continue;
        }
        for (auto& conn : silent) {
            auto closed = closedAfter(*conn, since);
            ASSERT_TRUE(closed);
            EXPECT_GE(*closed, kTimeout - 50ms);
        }
    }
}

// The threads a burst of connections needed end once it is over and they have waited a while.
TEST(ServerLimits, ThreadsOfABurstEnd) {
    Watchdog dog;
    constexpr int kClients = 300;
    if (!canOpen(2 * kClients + 64)) GTEST_SKIP() << "too few descriptors allowed";
    TestServer server(hello);
    // The server's own threads are all there after its first request.
    EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
    long before = threadCount();
    {
        // Kept alive, every answered connection holds its thread waiting for the next request.
        std::vector<Session> sessions;
        sessions.reserve(kClients);
        for (int i = 0; i < kClients; ++i) {
            sessions.emplace_back(server);
            EXPECT_EQ(sessions.back().ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
        }
        // (`before` may count one waiting thread that has ended since)
        EXPECT_GE(threadCount(), before + kClients - 1);
    }
    long now = 0;
    EXPECT_TRUE(eventually([&] { return (now = threadCount()) <= before; })) << now - before << " threads left";
    EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
}

// Threads started while clients kept others waiting go once their clients are gone, even while
// new connections keep every thread busy enough never to wait out its idle time: runnable
// threads beyond the cores would each hold a connection through the others' turns.
TEST(ServerLimits, SurplusThreadsEndUnderSteadyLoad) {
    Watchdog dog;
    constexpr int kClients = 50;
    if (!canOpen(2 * kClients + 64)) GTEST_SKIP() << "too few descriptors allowed";
    std::optional<TestServer> server;
    ASSERT_TRUE(onOneCore([&] { server.emplace(hello); }));
    auto ask = [&] { return Session(*server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second; };
    EXPECT_EQ(ask(), "hello");
    long before = threadCount();
    {
        // Kept alive, every answered connection holds its thread waiting for the next request.
        std::vector<Session> sessions;
        sessions.reserve(kClients);
        for (int i = 0; i < kClients; ++i) {
            sessions.emplace_back(*server);
            EXPECT_EQ(sessions.back().ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
        }
        // (`before` may count two accepting threads, one of which has ended since)
        EXPECT_GE(threadCount(), before + kClients - 2);
    }
    // A request every few milliseconds reaches each waiting thread well within its idle time.
    long now = 0;
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(ask(), "hello");
        return (now = threadCount()) <= before + 1;
    })) << now - before << " threads more than before";
    server.reset();
}

// Handlers held up by something other than their client (a slow command, a lock) do not hold
// up accepting: threads keep coming for new connections, however many handlers are held.
TEST(ServerLimits, HeldHandlersDoNotHoldUpOthers) {
    Watchdog dog;
    constexpr int kHeld = 100;
    if (!canOpen(2 * kHeld + 64)) GTEST_SKIP() << "too few descriptors allowed";
    std::atomic<int> held{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TestServer server([&](ResponseWriter& w, Request& r) {
        if (r.path() == "/hold") {
            held.fetch_add(1);
            released.wait();
        }
        w.write(r.path());
    });
    std::vector<Session> holding;
    holding.reserve(kHeld);
    for (int i = 0; i < kHeld; ++i) {
        holding.emplace_back(server);
        send(*holding.back().conn, "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    EXPECT_TRUE(eventually([&] { return held.load() == kHeld; })) << held.load() << " handlers reached";
    EXPECT_EQ(Session(server).ask("GET /free HTTP/1.1\r\nHost: x\r\n\r\n").second, "/free");
    release.set_value();
    for (auto& h : holding) EXPECT_EQ(h.reader.next().second, "/hold");
}

// On one core with a handler held: the thread that took the last waiting place owes one in
// its place, and when it goes on to wait for its kept-alive client's next request it starts
// that one, so a new connection is still taken while neither the handler nor the client moves.
TEST(ServerLimits, ThreadWaitingOnItsClientLeavesOneAccepting) {
    Watchdog dog;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding{false};
    auto handler = [&](ResponseWriter& w, Request& r) {
        if (r.path() == "/hold") {
            holding.store(true);
            released.wait();
        }
        w.write(r.path());
    };
    std::optional<TestServer> server;
    ASSERT_TRUE(onOneCore([&] { server.emplace(handler); }));
    Session held(*server);
    send(*held.conn, "GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    Session kept(*server);
    EXPECT_EQ(kept.ask("GET /kept HTTP/1.1\r\nHost: x\r\n\r\n").second, "/kept");
    auto answered = std::async(std::launch::async, [&] {
        return Session(*server).ask("GET /new HTTP/1.1\r\nHost: x\r\n\r\n").second;
    });
    bool taken = answered.wait_for(kEventually) == std::future_status::ready;
    EXPECT_TRUE(taken) << "no thread accepts";
    release.set_value();
    EXPECT_EQ(answered.get(), "/new");
    EXPECT_EQ(held.reader.next().second, "/hold");
    server.reset();
}

// close() ends every serve() of the server, however many threads wait in accept on how many
// listeners, and nothing more is accepted on any of them.
TEST(ServerLimits, CloseEndsServingOnEveryListener) {
    Watchdog dog;
    platform::http::Server server(hello);
    struct Serving {
        std::string addr;
        std::future<platform::Error> result;
    };
    std::vector<Serving> serving;
    for (int i = 0; i < 2; ++i) {
        auto listener = platform::http::Listener::tcp("127.0.0.1:0");
        ASSERT_TRUE(listener) << listener.error().message();
        std::string addr = listener->addr();
        serving.push_back({addr, std::async(std::launch::async, [&server, l = std::move(*listener)]() mutable {
                               return server.serve(std::move(l));
                           })});
    }
    auto ask = [](const std::string& addr) {
        auto conn = platform::http::dialTCP(addr, kEventually);
        if (!conn) return std::string("no connection");
        (*conn)->setReadDeadline(platform::SteadyClock::now() + kEventually);
        send(**conn, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return readAll(**conn);
    };
    // A burst on each, so that many threads go back to waiting in accept.
    for (const auto& s : serving) {
        std::vector<std::future<std::string>> answers;
        for (int i = 0; i < 30; ++i) answers.push_back(std::async(std::launch::async, ask, s.addr));
        for (auto& a : answers) EXPECT_THAT(a.get(), testing::EndsWith("hello"));
    }
    server.close();
    for (auto& s : serving) {
        ASSERT_EQ(s.result.wait_for(kEventually), std::future_status::ready) << s.addr;
        auto err = s.result.get();
        EXPECT_FALSE(err) << err.message();
        EXPECT_FALSE(platform::http::dialTCP(s.addr, 1000ms)) << "still accepting on " << s.addr;
    }
}

// Once many idle connections have come and gone, their threads and buffers are given back
// without waiting for the next client.
TEST(ServerLimits, MemoryComesBackAfterConnectionsClose) {
    if (kSanitized) GTEST_SKIP() << "resident memory is meaningless under sanitizers";
    constexpr int kClients = 4000;
    asTarnvaleServes();
    if (!canOpen(2 * kClients + 64)) GTEST_SKIP() << "too few descriptors allowed";
    Watchdog dog;
    TestServer server(hello);
    long fresh = residentKiB();
    {
        std::vector<ConnPtr> conns;
        for (int i = 0; i < kClients; ++i) conns.push_back(server.connect());
        // Every connection has its thread once this one is answered.
        EXPECT_EQ(Session(server).ask("GET / HTTP/1.1\r\nHost: x\r\n\r\n").second, "hello");
        EXPECT_GT(residentKiB() - fresh, 8 * 1024) << "the connections should cost memory while open";
    }
    long after = 0;
    auto givenBack = [&] {
        after = residentKiB();
        return after - fresh <= 2048;
    };
    EXPECT_TRUE(eventually(givenBack)) << after - fresh << " KiB still held; fresh " << fresh;
}

// Closing the server ends what runs under it at once: requests' contexts (so their commands
// are killed), taken-over connections' contexts too; the server's end then waits for them.
TEST(ServerLimits, CloseEndsRunningRequests) {
    Watchdog dog;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::promise<std::string> commandOutcome;
    std::promise<bool> tunnelEnded;
    // The handlers' own ends come after close() has returned (or, should it wait for them, a
    // while later), and are waited for.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto server = std::make_unique<TestServer>([&](ResponseWriter& w, Request& r) {
        if (r.path() == "/command") {
            ++started;
            auto out = platform::exec::run(r.context(), platform::exec::Command::args({"sleep", "30"}));
            commandOutcome.set_value(out.error.message());
        } else {
            auto conn = w.takeOver();
            ++started;
            tunnelEnded.set_value(r.context().waitFor(kEventually));
        }
        released.wait_for(kEventually);
        ++finished;
    });
    Session command(*server);
    Session tunnel(*server);
    Session idle(*server);
    send(*command.conn, "GET /command HTTP/1.1\r\nHost: x\r\n\r\n");
    send(*tunnel.conn, "GET /tunnel HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(eventually([&] { return started == 2; }));

    auto closing = std::async(std::launch::async, [&] { server->close(); });
    ASSERT_EQ(closing.wait_for(kEventually), std::future_status::ready) << "close() must not wait for handlers";
    auto outcome = commandOutcome.get_future();
    ASSERT_EQ(outcome.wait_for(kEventually), std::future_status::ready);
    EXPECT_EQ(outcome.get(), "signal: killed");
    EXPECT_TRUE(tunnelEnded.get_future().get());
    EXPECT_TRUE(closedAfter(*idle.conn, platform::SteadyClock::now())) << "an idle connection is closed";
    EXPECT_FALSE(platform::http::dialTCP(server->addr(), 1000ms)) << "no new connection is taken";
    EXPECT_EQ(finished.load(), 0);
    release.set_value();
    server.reset();
    EXPECT_EQ(finished.load(), 2);
}

}  // namespace
