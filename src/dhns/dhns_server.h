// The back end's end of namespace access: the namespace process's control connection (pings
// answered, new-connection messages sent), the bus that pairs reverse connections with the
// dials that asked for them, port tunnels to the router's own services, and an HTTP client
// whose every connection is such a reverse connection.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "dhns/conn_bus.h"
#include "dhns/dhns_static.h"
#include "dhns/outbox.h"
#include "lib/logger/logger.h"
#include "lib/logger/plain_logger.h"
#include "platform/context.h"
#include "platform/http/client.h"

namespace dhns {

struct ServerOptions {
    BusTiming bus;
    // Silence on the control connection after which it is given up.
    std::chrono::milliseconds readLimit{60000};
    std::chrono::milliseconds writeLimit{5000};
    // Whole request to the namespace process.
    std::chrono::milliseconds clientTimeout{30000};
    std::chrono::milliseconds tunnelDialTimeout{10000};
    // The targets a tunnel may name, each with the address dialled for it.
    std::map<std::string, std::string> tunnels{{"127.0.0.1:22", "127.0.0.1:22"}, {"127.0.0.1:80", "127.0.0.1:80"}};
};

class DhnsServer {
public:
    // `log` takes the debug lines, `plain` the connection lines.
    DhnsServer(logger::Logger& log, logger::PlainLogger& plain, ServerOptions options = {});
    // Raises the stop: every wait gives up; waits for the bus.
    ~DhnsServer();
    DhnsServer(const DhnsServer&) = delete;
    DhnsServer& operator=(const DhnsServer&) = delete;

    // Serves one control connection until it fails, falls silent or `ctx` ends, and closes
    // it. While another is current, the new one is closed at once.
    void HandleConn(const platform::Context& ctx, platform::http::ConnPtr conn);
    // Asks the namespace process for a reverse connection and waits for it: "unexpected EOF"
    // when it does not come before its registration expires; `ctx`'s error when that ends first.
    platform::Result<platform::http::ConnPtr> DialDhns(const platform::Context& ctx);
    // Hands an arrived reverse connection to the dial waiting for `id`; one nobody waits for
    // is closed.
    platform::Error PutDhnsConn(const std::string& id, platform::http::ConnPtr conn);

    // Whether a tunnel may lead to `target` ("127.0.0.1:22" or "127.0.0.1:80").
    bool tunnelAllowed(const std::string& target) const;
    // Joins `conn` to a new TCP connection to the target until either side ends.
    void forward(const platform::Context& ctx, platform::http::ConnPtr conn, const std::string& target);

    // The namespace process answers its liveness check with "OK".
    bool alive(const platform::Context& ctx);
    // The namespace process took the address request and answered "OK".
    bool setupNetwork(const platform::Context& ctx, const DhnsStatic& request);

    // Registrations still waiting for their reverse connection.
    size_t pendingDials() const { return bus_.pending(); }

private:
    void dhnsWrite(platform::http::Conn& conn, const platform::Context& stop);
    // The reply holds "OK" with status 200.
    static bool answeredOK(const platform::Result<platform::http::ClientResponse>& reply);

    logger::Logger& log_;
    logger::PlainLogger& plain_;
    const ServerOptions options_;
    std::pair<platform::Context, platform::CancelFunc> die_ = platform::withCancel(platform::Context::background());
    std::mutex mu_;
    platform::http::Conn* lastConn_ = nullptr;  // the current control connection
    Outbox outbox_;
    ConnBus bus_;
    platform::http::Client client_;
};

}  // namespace dhns
