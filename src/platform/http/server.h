// The HTTP/1.1 server: one thread per connection with a small stack, no time-outs, no body limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/http/listener.h"
#include "platform/http/response_writer.h"

namespace platform::http {

struct ServerOptions {
    // Whether a connection may carry more than one request.
    bool keepAlive = true;
    // Stack of each connection thread.
    size_t stackSize = 256 * 1024;
    // How long a connection may take to deliver a request head before it is closed; zero waits without end.
    std::chrono::milliseconds headerTimeout{0};
};

class Server {
public:
    explicit Server(Handler handler, ServerOptions options = {});
    // Closes, then waits for every connection thread (a taken-over connection's handler too).
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Accepts and serves until close() or an accept failure; nil after close().
    Error serve(Listener listener);
    // Stops every serve() and ends the connections the server still owns; their request contexts end.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
