// The namespace process (`tarnvale dhns`): it reaches the back end only by dialling the back
// end's unix socket. It keeps a control connection up with pings, opens a reverse connection for
// each new-connection message and serves its small HTTP service on those, and tunnels TCP ports
// 22 and 80 of the namespace to the router's own SSH and web servers.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dhns/task_group.h"
#include "lib/logger/plain_logger.h"
#include "platform/context.h"
#include "platform/http/listener.h"
#include "platform/http/router.h"
#include "platform/http/server.h"

namespace dhns {

struct Tunnel {
    std::string listen;  // ":22": every address of the namespace
    int targetPort = 0;  // the router's 127.0.0.1 port it leads to
};

struct ClientOptions {
    std::vector<Tunnel> tunnels{{":80", 80}, {":22", 22}};
    std::chrono::milliseconds pingEvery{20000};
    std::chrono::milliseconds readLimit{60000};
    std::chrono::milliseconds writeLimit{5000};
    // Pause after a failed or ended control connection.
    std::chrono::milliseconds retryAfter{5000};
};

class DhnsClient {
public:
    // Starts the tasks: the control connection, the HTTP service, the tunnels.
    DhnsClient(std::string unixSocket, logger::PlainLogger& plain, ClientOptions options = {});
    // Close(), then waits for every task.
    ~DhnsClient();
    DhnsClient(const DhnsClient&) = delete;
    DhnsClient& operator=(const DhnsClient&) = delete;

    // Stops every task once; later calls do nothing. Always nil.
    platform::Error Close();
    // The addresses the tunnels listen on, in the order of the options; "" for one that could not.
    std::vector<std::string> tunnelAddrs() const { return tunnelAddrs_; }

private:
    void runConnect();
    void connWrite(platform::http::Conn& conn, const platform::Context& stop);
    void connRead(platform::http::Conn& conn);
    void openReverse(const std::string& id);
    void forwardToRemote(platform::http::Listener& listener, int targetPort);
    void forward(platform::http::Conn& conn, const std::string& target);

    const std::string unixSocket_;
    logger::PlainLogger& plain_;
    const ClientOptions options_;
    std::pair<platform::Context, platform::CancelFunc> die_ = platform::withCancel(platform::Context::background());
    platform::http::Router router_;
    platform::http::Server server_;
    std::vector<platform::http::Listener> listeners_;
    std::vector<std::string> tunnelAddrs_;
    TaskGroup tunnels_;
    // Reverse connections being opened; they end before the server they hand their connection to.
    TaskGroup reverses_;
    std::vector<std::thread> threads_;
};

}  // namespace dhns
