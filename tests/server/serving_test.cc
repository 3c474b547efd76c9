// The routes on real sockets: the unix socket of the service mode, and a client leaving.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "lib/logger/capture_writer.h"
#include "platform/exec/exec.h"
#include "platform/http/http_test_util.h"
#include "server/envelope.h"
#include "server/login_gate.h"
#include "server/reply.h"
#include "server/unix_listener.h"
#include "server/unix_router.h"
#include "support/eventually.h"

namespace {

namespace fs = std::filesystem;
using platform::Error;
using testsupport::eventually;
using testsupport::kEventually;

// A directory of its own for each test, removed with all its contents. Tests declare it first, so
// it is destroyed last, after the listeners and tasks that use paths inside it.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
        // `path` is taken only afterwards.
        std::string tmpl = (fs::temp_directory_path() / "tv-server-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// Returns the file type and permission bits together; callers mask with 07777 for the permissions
// alone. lstat does not follow a symbolic link, and if it fails the zeroed struct gives mode 0,
// which matches none of the expected modes.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

// A socket file as a killed earlier run leaves it: bound, then closed without removal.
void leaveStaleSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy adds no terminator; the zeroed address and the one byte held back supply it, and a
    // longer path is cut.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST(ListenUnix, OnlyRootReachesTheSocket) {
    TempDir tmp;
    mode_t old = ::umask(0);  // the modes below must not depend on the caller's mask
    // Only "run" is made here, because listenUnix creates just the last folder, "tarnvale".
    const std::string dir = tmp.path + "/run/tarnvale", path = dir + "/local.sock";
    fs::create_directory(tmp.path + "/run");
    auto listener = server::listenUnix(path);
    ::umask(old);
    // The mask is restored before this point because a failed ASSERT leaves the test at once, and
    // umask applies to the whole process.
    ASSERT_TRUE(listener.has_value()) << listener.error().message();
    EXPECT_EQ(modeOf(dir) & 07777, 0755u);
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    // On Linux, connecting needs write permission on the socket file, so 0600 keeps out other
    // users even though the folder is open to them at 0755.
    EXPECT_EQ(modeOf(path) & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // nothing left behind
    EXPECT_TRUE(platform::http::dialUnix(path).has_value());
}

TEST(ListenUnix, WhatIsAlreadyAtThePath) {
    TempDir tmp;
    const std::string path = tmp.path + "/local.sock";

    // Binding over an existing file fails with "address in use", so the successful listen shows
    // that the dead socket was removed first.
    leaveStaleSocket(path);
    auto replaced = server::listenUnix(path);
    ASSERT_TRUE(replaced.has_value()) << replaced.error().message();
    EXPECT_TRUE(platform::http::dialUnix(path).has_value());
    replaced->close();

    // Anything that is not a socket stays, and the listen fails.
    fs::remove(path);
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the listen is tried.
    std::ofstream(path) << "keep me";
    auto refused = server::listenUnix(path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message().find(path), std::string::npos);
    std::string kept;
    std::getline(std::ifstream(path), kept);
    EXPECT_EQ(kept, "keep me");

    // Only the last folder of the path is made.
    auto deep = server::listenUnix(tmp.path + "/a/b/local.sock");
    // "b" cannot be made while "a" is missing, and the failed attempt must not have created "a" on
    // the way.
    ASSERT_FALSE(deep.has_value());
    EXPECT_FALSE(fs::exists(tmp.path + "/a"));
}

TEST(UnixListenerTask, KeepsConnectionsOpenUnlessTheRouteClosesThem) {
    httptest::Watchdog watchdog;
    TempDir tmp;
    // Both routes share this operation and so the same body; the wrapper is the only difference,
    // and any change in connection handling comes from it.
    auto op = [](platform::http::ResponseWriter& w, platform::http::Request&, const platform::http::Params&) {
        server::RespJson(200, server::JSONResponse{.Scope = "lcd"}, w);
    };
    platform::http::Router router;
    router.handle("GET", "/api/lcd/simple/", server::wrapConnClose(op));
    router.handle("GET", "/api/dhns/state/", op);
    auto log = logger::New(nullptr);
    const std::string path = tmp.path + "/local.sock";
    server::UnixListenerTask task(path, router.handler(), *log);
    // Starts out as a failure so the polling lambda can assign each attempt to it; the first dial
    // may come before the task is listening.
    platform::Result<platform::http::ConnPtr> conn = platform::fail("not yet");
    eventually([&] { return (conn = platform::http::dialUnix(path)).has_value(); });
    ASSERT_TRUE(conn.has_value()) << conn.error().message();
    (*conn)->setReadDeadline(platform::SteadyClock::now() + kEventually);

    httptest::ReplyReader reader(**conn);
    httptest::send(**conn, "GET /api/dhns/state/ HTTP/1.1\r\nHost: x\r\n\r\n");
    auto [head, body] = reader.next();
    EXPECT_EQ(httptest::headerOf(head, "Connection"), "");
    EXPECT_EQ(body, "{\"scope\":\"lcd\"}\n");

    // Sent on the same connection as the first request, so getting a reply at all shows that the
    // plain route left it open.
    httptest::send(**conn, "GET /api/lcd/simple/ HTTP/1.1\r\nHost: x\r\n\r\n");
    std::tie(head, body) = reader.next();
    EXPECT_EQ(httptest::statusLine(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(httptest::headerOf(head, "Connection"), "close");
    EXPECT_EQ(body, "{\"scope\":\"lcd\"}\n");
    // The header only announces the close; reaching the end of the stream shows that the server
    // carried it out.
    EXPECT_TRUE(reader.atEnd());
}

TEST(UnixListenerTask, AFailedListenIsOneWarning) {
    TempDir tmp;
    auto lines = std::make_shared<loggertest::CaptureWriter>();
    auto log = logger::New(lines);
    platform::http::Router router;
    {
        // The inner block destroys the task before the lines are counted, so a second warning
        // written while it stops would be caught too.
        server::UnixListenerTask task(tmp.path + "/missing/deeper/local.sock", router.handler(), *log);
        eventually([&] { return !lines->lines().empty(); });
    }
    ASSERT_EQ(lines->lines().size(), 1u);
    // The text is matched up to the colon after the path; the system's reason that follows is left
    // open.
    EXPECT_NE(lines->lines()[0].find("listen unix addr failed, err= listen unix " + tmp.path +
                                     "/missing/deeper/local.sock: "),
              std::string::npos)
        << lines->lines()[0];
}

// Answers the session store itself and lets every other command run for real.
class SessionStoreExecutor : public platform::exec::Executor {
public:
    SessionStoreExecutor() : real_(platform::exec::current()), installed_(*this) {}
    platform::exec::Output run(const platform::Context& ctx, const platform::exec::Command& cmd) override {
        if (cmd.argv.at(0) == "ubus") return {R"({"values":{"token":"t"}})", "", Error()};
        return real_.run(ctx, cmd);
    }

private:
    // Must stay declared before `installed_`: members are initialised in this order, and the
    // current executor has to be fetched before this object takes its place. The other way round,
    // run would be handing commands back to itself.
    platform::exec::Executor& real_;
    platform::exec::ScopedExecutor installed_;
};

// Follows a hang-up from end to end: the closed connection ends the request's context, and that
// kills the command run under it. What the command returned comes back to the test through `ran`,
// which is declared before the server so that it outlives the handler.
TEST(RequestContext, AClientLeavingKillsTheOperationsCommand) {
    httptest::Watchdog watchdog;
    TempDir tmp;
    const std::string started = tmp.path + "/started";
    SessionStoreExecutor executor;
    server::SessionCheck check;
    std::promise<platform::exec::Output> ran;
    platform::http::Router router;
    router.handle(
        "GET", "/api/slow/", server::wrapNeedLogin(check, [&](const platform::Context& ctx, auto&, auto&, auto&) {
            // The shell creates the marker file and then replaces itself with sleep through exec,
            // so the process that gets killed is the sleep itself and no child of a shell stays
            // behind.
            ran.set_value(
                platform::exec::run(ctx, platform::exec::Command::bash("echo $$ > " + started + "; exec sleep 30")));
            return Error();
        }));
    httptest::TestServer server(router.handler(), {.keepAlive = false});

    auto conn = server.connect();
    // The session id is needed here: without one the gate would refuse the request and the command
    // would never start.
    httptest::send(*conn,
                   "GET /api/slow/ HTTP/1.1\r\nHost: x\r\nX-Forwarded-Sid: 0123456789abcdef0123456789abcdef\r\n\r\n");
    // Leaving before the command runs would test something else, so the client waits for the
    // marker file first.
    ASSERT_TRUE(eventually([&] { return fs::exists(started); }));
    conn->close();

    auto done = ran.get_future();
    ASSERT_EQ(done.wait_for(kEventually), std::future_status::ready);
    // This text means the command was ended by a kill signal; a sleep that ran its full 30 seconds
    // would leave no such error.
    EXPECT_EQ(done.get().error.message(), "signal: killed");
}

}  // namespace
