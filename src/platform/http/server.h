// The HTTP/1.1 server: one thread per connection with a small stack, no body limit, and no
// time-outs but the optional one on request heads.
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
    // How long a connection may take to deliver a request head before it is closed, counted
    // from when the server is ready for it (so also the wait between keep-alive requests);
    // zero waits without end.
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
    // Serves one connection made elsewhere (one dialled out, say) as if it had been accepted.
    void serveConn(std::unique_ptr<FdConn> conn);
    // Stops every serve() and ends the connections the server still owns; every running
    // request's context ends (taken-over ones too), so commands run under them are killed.
    // Does not wait for the handlers: the destructor does.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
