// lantrell: the web file manager, on a TCP port or a unix socket.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "filemanager/command_line.h"
#include "filemanager/file_system.h"
#include "filemanager/request_path.h"
#include "filemanager/route_table.h"
#include "filemanager/stop.h"
#include "platform/http/server.h"
#include "platform/plain_log.h"
#include "platform/process_limits.h"

namespace {

using filemanager::Options;

[[noreturn]] void fatal(const std::string& message) {
    platform::logPlain(message);
    std::_Exit(1);
}

void banner(const std::string& listenLine, const Options& opts) {
    std::printf("Server started:\n%s\n- Working directory: %s\n- Hidden files visibility: %s\n", listenLine.c_str(),
                opts.dir.c_str(), opts.all ? "true" : "false");
    std::fflush(stdout);
}

// A copy or unpack that a killed process left half-written is a hidden file
// no one would ever remove. Looked for while requests are served, on a thread
// the process does not wait for: a large disk takes a while.
void removeLeftTemporariesMeanwhile(const std::string& dir) {
    std::thread([dir] { filemanager::removeLeftTemporaries(dir); }).detach();
}

[[noreturn]] void serve(const Options& opts, platform::http::Listener listener,
                        platform::http::ServerOptions serverOptions = {}) {
    auto routes = filemanager::routeTable(opts);
    auto mux = filemanager::buildMux(routes);
    platform::http::Server server(filemanager::withGate(opts, mux->handler()), serverOptions);
    platform::Error err = server.serve(std::move(listener));
    fatal(err ? err.message() : "server closed");
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    // Every client holds a descriptor or more: the usual soft limit of 1,024 is soon reached.
    platform::raiseOpenFileLimit();
    auto parsed = filemanager::parseCommandLine(argv[0], std::vector<std::string>(argv + 1, argv + argc), std::cerr);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const Options& opts = std::get<Options>(parsed);
    if (opts.v) {
        std::printf("%s\n", filemanager::kVersion);
        return 0;
    }
    if (platform::Error e = filemanager::mkdirAll(opts.dir, 0755)) fatal("failed to create work dir: " + e.message());

    // Before any listener: a stop at any point after this leaves no socket or temporary file.
    filemanager::stopOnSignals(opts.sock);
    removeLeftTemporariesMeanwhile(opts.dir);
    if (!opts.sock.empty()) {
        std::string parent = filemanager::parentDir(opts.sock);
        if (platform::Error e = filemanager::mkdirAll(parent, 0755)) {
            fatal("failed to create socket dir: " + e.message());
        }
        ::remove(opts.sock.c_str());
        auto listener = platform::http::Listener::unix(opts.sock);
        if (!listener) fatal("failed to listen on unix socket: " + listener.error().message());
        banner("- Listen on unix socket: " + opts.sock, opts);
        serve(opts, std::move(*listener));
    }
    banner("- Listen on port: " + opts.port, opts);
    auto listener = platform::http::Listener::tcp(":" + opts.port);
    if (!listener) fatal(listener.error().message());
    // The port faces the LAN: a client that never finishes its request head is
    // let go. The unix socket has only the local web server as its client.
    platform::http::ServerOptions tcpOptions;
    tcpOptions.headerTimeout = std::chrono::seconds(60);
    serve(opts, std::move(*listener), tcpOptions);
}
