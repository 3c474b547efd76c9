/*
 * Runs the back end's side of namespace access over one control connection at a time. HandleConn
 * reads frames in the calling thread while a second thread writes what the outbox holds, both
 * pongs and connection requests. DialDhns registers an id on the bus, queues a message carrying it
 * and waits, and PutDhnsConn hands over the connection that later presents that id. The HTTP
 * client dials through DialDhns, so its requests depend on the same exchange. The stop in die_ is
 * linked into each of these waits.
 */
#include "dhns/dhns_server.h"

#include <array>
#include <thread>

#include "dhns/conn_id.h"
#include "dhns/linked_context.h"
#include "dhns/setup_request.h"
#include "dhns/splice.h"
#include "platform/http/fd_conn.h"

namespace dhns {

// Members are built in the order the header declares them, so options_ and die_ exist before bus_
// takes its timing and context from them.
DhnsServer::DhnsServer(logger::Logger& log, logger::PlainLogger& plain, ServerOptions options)
    : log_(log),
      plain_(plain),
      options_(std::move(options)),
      bus_(options_.bus, die_.first),
      client_([this](const platform::Context& ctx) { return DialDhns(ctx); },
              platform::http::ClientOptions{.timeout = options_.clientTimeout}) {}

DhnsServer::~DhnsServer() { die_.second(); }

void DhnsServer::HandleConn(const platform::Context& ctx, platform::http::ConnPtr conn) {
    {
        std::unique_lock lock(mu_);
        if (lastConn_) {
            lock.unlock();
            conn->close();
            return;
        }
        // Claimed under the same lock as the check above, so two connections arriving together
        // cannot both become current.
        lastConn_ = conn.get();
    }
    plain_.Println("new dhns connect in");
    LinkedContext life(ctx, die_.first);
    auto [writerStop, stopWriter] = platform::withCancel(life.get());
    // The read below does not watch the context; aborting the connection is what makes it return
    // when `life` ends.
    platform::CancelHook abortOnEnd = life.get().onCancel([c = conn.get()] { c->abort(); });
    std::thread writer([this, &conn, stop = writerStop] { dhnsWrite(*conn, stop); });
    std::array<char, kReadBufferSize> buf;
    platform::Error err;
    for (;;) {
        // The limit is renewed for each frame, so a peer that pings every 20 s stays well within
        // the default 60 s.
        conn->setReadDeadline(platform::SteadyClock::now() + options_.readLimit);
        auto [length, type, readErr] = ReadMessage(*conn, buf);
        if (readErr) {
            err = readErr;
            break;
        }
        // Other types are read whole and ignored.
        if (type == msgTypePing) outbox_.owePong(life.get());
    }
    plain_.Println("dhns server read err=", err.message());
    // The stop wakes a writer waiting on the outbox and the abort ends one blocked in a write; the
    // join needs both.
    stopWriter();
    conn->abort();
    writer.join();
    abortOnEnd.release();
    {
        // Cleared only after the writer has joined, so a following connection never has a second
        // writer taking from the outbox.
        std::lock_guard lock(mu_);
        lastConn_ = nullptr;
    }
    plain_.Println("dhns server conn closed");
    conn->close();
}

void DhnsServer::dhnsWrite(platform::http::Conn& conn, const platform::Context& stop) {
    for (;;) {
        auto next = outbox_.next(stop);
        if (!next) return;
        conn.setWriteDeadline(platform::SteadyClock::now() + options_.writeLimit);
        platform::Error err = next->message ? WriteMessage(conn, next->message->Type, next->message->Msg)
                                            : WriteMessage(conn, msgTypePong, MessagePingPong{"pong"});
        if (err) {
            // The reader ends with the connection.
            conn.abort();
            return;
        }
    }
}

platform::Result<platform::http::ConnPtr> DhnsServer::DialDhns(const platform::Context& ctx) {
    LinkedContext wait(ctx, die_.first);
    const std::string id = newV4UUID();
    if (!bus_.regist(id)) return platform::fail("unexpected EOF");
    auto payload = platform::json::marshal(MessageDhnsNewConn{id});
    // The id is registered before this message can go out, so the reverse connection cannot arrive
    // ahead of its registration. If the post gives up, the id is taken back.
    if (!outbox_.post(Message{msgTypeDhnsNewConn, {*payload}}, wait.get())) {
        bus_.forget(id);
        if (die_.first.done()) return platform::fail("already die");
        return platform::fail(ctx.err());
    }
    return bus_.wait(id, wait.get());
}

platform::Error DhnsServer::PutDhnsConn(const std::string& id, platform::http::ConnPtr conn) {
    if (die_.first.done()) {
        conn->close();
        return platform::Error("already die");
    }
    bus_.deliver(id, std::move(conn));
    return {};
}

bool DhnsServer::tunnelAllowed(const std::string& target) const { return options_.tunnels.contains(target); }

// The target must have passed tunnelAllowed, because at() throws for a name that is not in the
// map.
void DhnsServer::forward(const platform::Context& ctx, platform::http::ConnPtr conn, const std::string& target) {
    auto peer = platform::http::dialTCP(options_.tunnels.at(target), options_.tunnelDialTimeout);
    if (!peer) {
        log_.Debugf("remote dial failed: {}\n", peer.error());
        conn->close();
        return;
    }
    {
        LinkedContext life(ctx, die_.first);
        platform::CancelHook abortOnEnd = life.get().onCancel([&] {
            conn->abort();
            (*peer)->abort();
        });
        splice(**peer, *conn);
        abortOnEnd.release();
    }
    (*peer)->close();
    conn->close();
}

// A set-up check that answers "FAILED" without an error status still gives false, since the body
// is searched too.
bool DhnsServer::answeredOK(const platform::Result<platform::http::ClientResponse>& reply) {
    return reply && reply->status == 200 && reply->body.find("OK") != std::string::npos;
}

bool DhnsServer::alive(const platform::Context& ctx) {
    return answeredOK(client_.get(ctx, "http://localhost/api/dhns/alive/"));
}

bool DhnsServer::setupNetwork(const platform::Context& ctx, const DhnsStatic& request) {
    auto body = platform::json::marshal(request);
    if (!body) return false;
    return answeredOK(client_.post(ctx, "http://localhost/api/dhns/static/", "application/json", *body));
}

}  // namespace dhns
