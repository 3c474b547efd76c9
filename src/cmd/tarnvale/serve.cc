#include "cmd/tarnvale/serve.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "cmd/tarnvale/log.h"
#include "cmd/tarnvale/stop_signals.h"
#include "platform/http/server.h"
#include "platform/process_limits.h"
#include "server/router_init.h"
#include "server/session_check.h"
#include "server/unix_listener.h"
#include "server/unix_router.h"

namespace cmd {
namespace {

// How long the gate trusts a confirmed session, in milliseconds: TARNVALE_SESSION_CACHE_MS,
// 0 to ask the session store on every request.
constexpr int kSessionCacheMs = 2000;

std::chrono::milliseconds sessionCacheFor() {
    const char* value = std::getenv("TARNVALE_SESSION_CACHE_MS");
    if (!value || !*value) return std::chrono::milliseconds(kSessionCacheMs);
    char* end = nullptr;
    long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0) return std::chrono::milliseconds(kSessionCacheMs);
    return std::chrono::milliseconds(ms);
}

}  // namespace

platform::Error startMain(const std::string& addr, const std::string& unixPath) {
    log().Debugln("start serve at", addr, "unix at", unixPath);
    // Every connection holds a descriptor; the common soft limit of 1,024 is soon reached.
    platform::raiseOpenFileLimit();
    // A burst of connections runs on as many threads, which spread their allocations over the
    // allocator's arenas: without this, 8,000 connections leave about 12 MB behind for good
    // instead of under 1 MB (bench/server_bench.sh).
    platform::returnFreedMemorySoon();
    auto s = service::NewServiceBackend();
    server::SessionCheck check(sessionCacheFor());
    auto router = server::RouterInit(*s, check);
    auto unixRouter = server::UnixRouterInit(*s);

    auto listener = platform::http::Listener::tcp(addr);
    if (!listener) return listener.error();
    std::optional<server::UnixListenerTask> unixTask;
    if (!unixPath.empty()) unixTask.emplace(unixPath, unixRouter.handler(), log());

    // Every TCP reply closes its connection, as the web interface's forwarder expects.
    platform::http::Server tcp(router.handler(), {.keepAlive = false});
    // SIGTERM or SIGINT: stop accepting and end the running requests, whose commands are
    // killed with their contexts; then the unix side goes the same way and takes its socket
    // file with it, and the command ends as after any other stop of TCP serving.
    StopSignals stopSignals([&tcp] { tcp.close(); });
    (void)tcp.serve(std::move(*listener));
    unixTask.reset();
    return {};
}

platform::flags::Command serveCommand() {
    return {
        .name = "serve",
        .flags = {platform::flags::StringFlag{.name = "addr", .value = "127.0.0.1:3038"},
                  platform::flags::StringFlag{.name = "unix"}},
        .action = [](const platform::flags::Context& c) { return startMain(c.string("addr"), c.string("unix")); },
    };
}

}  // namespace cmd
