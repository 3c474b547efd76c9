#include "dhns/dhns_client.h"

#include <fmt/format.h>

#include <array>

#include "dhns/message.h"
#include "dhns/setup_request.h"
#include "dhns/splice.h"
#include "dhns/static_ip.h"

namespace dhns {

DhnsClient::DhnsClient(std::string unixSocket, logger::PlainLogger& plain, ClientOptions options)
    : unixSocket_(std::move(unixSocket)),
      plain_(plain),
      options_(std::move(options)),
      server_([this](platform::http::ResponseWriter& w, platform::http::Request& r) { router_.serve(w, r); }) {
    router_.handle("POST", "/api/dhns/static/",
                   [](auto& w, auto& r, const platform::http::Params&) { serveStaticIP(w, r); });
    router_.handle("GET", "/api/dhns/alive/",
                   [](auto& w, auto& r, const platform::http::Params&) { serveCheckAlive(w, r); });
    // A port that cannot be listened on is simply not offered.
    for (const auto& tunnel : options_.tunnels) {
        auto listener = platform::http::Listener::tcp(tunnel.listen);
        tunnelAddrs_.push_back(listener ? listener->addr() : "");
        listeners_.push_back(listener ? std::move(*listener) : platform::http::Listener());
    }
    threads_.emplace_back([this] { runConnect(); });
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!listeners_[i].valid()) continue;
        threads_.emplace_back([this, i] { forwardToRemote(listeners_[i], options_.tunnels[i].targetPort); });
    }
}

DhnsClient::~DhnsClient() {
    Close();
    for (auto& t : threads_) t.join();
}

platform::Error DhnsClient::Close() {
    if (die_.first.done()) return {};
    die_.second();
    for (auto& listener : listeners_) listener.shutdown();
    server_.close();
    return {};
}

void DhnsClient::runConnect() {
    while (!die_.first.done()) {
        auto conn = connect(unixSocket_, kConnectPath, kProxyIdHeader, "");
        if (!conn) {
            plain_.Println("connect dhns failed, err=", conn.error().message());
        } else {
            auto [writerStop, stopWriter] = platform::withCancel(die_.first);
            platform::CancelHook abortOnStop = die_.first.onCancel([c = conn->get()] { c->abort(); });
            std::thread writer([this, c = conn->get(), stop = writerStop] { connWrite(*c, stop); });
            connRead(**conn);
            stopWriter();
            (*conn)->abort();
            writer.join();
            abortOnStop.release();
            plain_.Println("dhns closed");
            (*conn)->close();
        }
        (void)die_.first.waitFor(options_.retryAfter);
    }
}

void DhnsClient::connWrite(platform::http::Conn& conn, const platform::Context& stop) {
    // The first ping leaves one period after the connection was set up.
    while (!stop.waitFor(options_.pingEvery)) {
        conn.setWriteDeadline(platform::SteadyClock::now() + options_.writeLimit);
        if (WriteMessage(conn, msgTypePing, MessagePingPong{"ping"})) return;
    }
}

void DhnsClient::connRead(platform::http::Conn& conn) {
    std::array<char, kReadBufferSize> buf;
    for (;;) {
        conn.setReadDeadline(platform::SteadyClock::now() + options_.readLimit);
        auto [length, type, err] = ReadMessage(conn, buf);
        if (err) {
            plain_.Println("dhns client readMessage failed, err=", err.message());
            return;
        }
        // Pongs and unknown types are read whole and ignored.
        if (type != msgTypeDhnsNewConn) continue;
        MessageDhnsNewConn msg;
        if (auto bad = platform::json::unmarshal(std::string_view(buf.data(), length), msg)) {
            plain_.Println("unmarshal err=", bad.message());
            continue;
        }
        // A task of its own: the dial has no time limit and must not stop the reading of frames.
        reverses_.spawn([this, id = std::move(msg.ConnID)] { openReverse(id); });
    }
}

// A dial of the local socket and one write of at most 5 s. A failure is dropped without a
// line, as the back end's registration simply expires.
void DhnsClient::openReverse(const std::string& id) {
    auto conn = connect(unixSocket_, kProxyPath, kProxyIdHeader, id);
    if (conn) server_.serveConn(std::move(*conn));
}

void DhnsClient::forwardToRemote(platform::http::Listener& listener, int targetPort) {
    const std::string target = fmt::format("127.0.0.1:{}", targetPort);
    for (;;) {
        auto conn = listener.accept();
        if (!conn) break;
        tunnels_.spawn(
            [this, c = std::shared_ptr<platform::http::FdConn>(std::move(*conn)), target] { forward(*c, target); });
    }
    // The listener itself is closed with the client, once Close() has shut it down.
}

void DhnsClient::forward(platform::http::Conn& conn, const std::string& target) {
    auto tunnel = connect(unixSocket_, kForwardPath, kTargetAddrHeader, target);
    if (!tunnel) {
        plain_.Printf("remote dial failed: {}\n", tunnel.error().message());
        conn.close();
        return;
    }
    {
        platform::CancelHook abortOnStop = die_.first.onCancel([&] {
            conn.abort();
            (*tunnel)->abort();
        });
        splice(**tunnel, conn);
        abortOnStop.release();
    }
    (*tunnel)->close();
    conn.close();
}

}  // namespace dhns
