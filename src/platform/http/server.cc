#include "platform/http/server.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/http/internal/acceptors.h"
#include "platform/http/internal/ascii.h"
#include "platform/http/internal/body_reader.h"
#include "platform/http/internal/conn_slots.h"
#include "platform/http/internal/conn_watcher.h"
#include "platform/http/internal/head_reader.h"
#include "platform/http/internal/response.h"
#include "platform/http/internal/worker_pool.h"
#include "platform/sanitizers.h"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using internal::BodyReader;
using internal::ConnStream;
using internal::RequestParser;
using internal::Response;

namespace {

// How long a connection whose request body was left unread is drained after the reply.
constexpr auto kLingerTime = std::chrono::seconds(1);
// How long a connection thread without a connection waits for the next one before it ends, and
// how long no thread must end before the allocator is asked to give back what they freed.
constexpr auto kThreadIdleTime = std::chrono::milliseconds(500);
// Bytes of unfinished request heads, beyond each connection's own few KiB, that one server holds.
constexpr size_t kHeadBudget = 8 << 20;

constexpr size_t kStackFactor = TV_SANITIZED ? 8 : 1;  // sanitizer frames are much larger

// A connection handed to a handler: reads yield the bytes read past the request head first.
class TakenConn : public Conn {
public:
    TakenConn(std::unique_ptr<FdConn> conn, std::string pending)
        : conn_(std::move(conn)), pending_(std::move(pending)) {}
    Result<size_t> read(char* buf, size_t n) override {
        if (pos_ < pending_.size()) {
            size_t k = std::min(n, pending_.size() - pos_);
            pending_.copy(buf, k, pos_);
            pos_ += k;
            return k;
        }
        return conn_->read(buf, n);
    }
    Error write(std::string_view data) override { return conn_->write(data); }
    void setReadDeadline(std::optional<SteadyClock::time_point> when) override { conn_->setReadDeadline(when); }
    void setWriteDeadline(std::optional<SteadyClock::time_point> when) override { conn_->setWriteDeadline(when); }
    Error closeWrite() override { return conn_->closeWrite(); }
    void abort() override { conn_->abort(); }
    void close() override { conn_->close(); }
    std::string remoteAddr() const override { return conn_->remoteAddr(); }

private:
    std::unique_ptr<FdConn> conn_;
    std::string pending_;
    size_t pos_ = 0;
};

// Go's answer to a request it cannot read; no handler runs.
void answerUnreadable(Conn& conn, std::string_view status) {
    conn.write(fmt::format("HTTP/1.1 {}\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n{}",
                           status, status));
}

// Shut down writing, then drain what the client still sends for a short while, so it reads
// the reply instead of a reset caused by unread bytes.
void lingeringClose(FdConn& conn) {
    if (conn.closeWrite()) return;
    auto until = SteadyClock::now() + kLingerTime;
    conn.setReadDeadline(until);
    char scratch[8192];
    for (;;) {
        auto got = conn.read(scratch, sizeof scratch);
        if (!got || *got == 0) break;
    }
}

void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

struct Server::Impl {
    Handler handler;
    ServerOptions options;
    std::mutex mu;
    bool closed = false;
    std::set<internal::Acceptors*> listeners;
    internal::ConnSlots slots;  // connections the server owns, for close()
    internal::ConnWatcher watcher;
    internal::HeadBudget headBudget{kHeadBudget};
    std::pair<Context, CancelFunc> base = withCancel(Context::background());
    // Last, so it goes first: its threads use the members above.
    internal::WorkerPool pool;

    Impl(Handler h, ServerOptions o)
        : handler(std::move(h)), options(o), pool(o.stackSize * kStackFactor, kThreadIdleTime) {}

    // Starts a thread counted in on `acceptors`.
    void startAcceptor(const std::shared_ptr<internal::Acceptors>& acceptors) {
        if (!pool.run([this, acceptors] { acceptLoop(acceptors); })) acceptors->leave();
    }

    // Tells the listener's threads when this one waits on its client.
    class Waits final : public internal::WaitNotice {
    public:
        Waits(Impl& impl, const std::shared_ptr<internal::Acceptors>& acceptors) : impl_(impl), acceptors_(acceptors) {
            internal::tWaitNotice = this;
        }
        ~Waits() { internal::tWaitNotice = nullptr; }
        Waits(const Waits&) = delete;
        Waits& operator=(const Waits&) = delete;
        void waiting() override {
            if (acceptors_->waiting()) impl_.startAcceptor(acceptors_);
        }
        void woken() override { acceptors_->woken(); }

    private:
        Impl& impl_;
        const std::shared_ptr<internal::Acceptors>& acceptors_;
    };

    // One thread accepting on a listener and serving what it accepts, until it ends.
    void acceptLoop(const std::shared_ptr<internal::Acceptors>& acceptors) {
        internal::ConnSlots::Slot slot(slots);
        Waits waits(*this, acceptors);
        do {
            auto accepted = acceptors->accept();
            if (!accepted.conn) return;
            if (accepted.startAnother) startAcceptor(acceptors);
            serveConn(std::move(accepted.conn), slot);
            acceptors->served();
        } while (acceptors->rejoin());
    }

    void serveConn(std::unique_ptr<FdConn> conn, internal::ConnSlots::Slot& slot);
    // One request; false when the connection must not carry another.
    bool serveRequest(internal::ConnSlots::Slot& slot, std::unique_ptr<FdConn>& conn, ConnStream& stream,
                      internal::ConnBuffer& buffer);
};

void Server::Impl::serveConn(std::unique_ptr<FdConn> conn, internal::ConnSlots::Slot& slot) {
    if (!slot.hold(conn.get())) return;  // the server has closed
    ConnStream stream(*conn);
    internal::ConnBuffer buffer;
    // Nothing a client sends may end the process: whatever escapes a request ends its connection.
    try {
        while (conn && serveRequest(slot, conn, stream, buffer)) {
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "http: connection from %s ended: %s\n", conn ? conn->remoteAddr().c_str() : "?", e.what());
    } catch (...) {
        std::fprintf(stderr, "http: connection from %s ended\n", conn ? conn->remoteAddr().c_str() : "?");
    }
    if (conn) {
        slot.drop();
        conn->close();
    }
}

bool Server::Impl::serveRequest(internal::ConnSlots::Slot& slot, std::unique_ptr<FdConn>& conn, ConnStream& stream,
                                internal::ConnBuffer& buffer) {
    RequestParser parser;
    if (options.headerTimeout.count() > 0) conn->setReadDeadline(SteadyClock::now() + options.headerTimeout);
    auto ec = internal::readHead(stream, buffer, parser, headBudget);
    conn->setReadDeadline(std::nullopt);
    if (ec == bhttp::error::header_limit) {
        answerUnreadable(*conn, "431 Request Header Fields Too Large");
        lingeringClose(*conn);
        return false;
    }
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
        ec == boost::asio::error::connection_reset) {
        return false;
    }
    auto& msg = parser.get();
    auto req = ec ? fail("malformed request") : Request::make(std::string(msg.method_string()), msg.target());
    if (!req) {
        answerUnreadable(*conn, "400 Bad Request");
        lingeringClose(*conn);
        return false;
    }
    req->setProtoMinor(msg.version() >= 11 ? 1 : 0);
    int hosts = 0;
    for (const auto& field : msg) {
        if (internal::equalFold(field.name_string(), "Host")) {
            ++hosts;
            if (req->host().empty()) req->setHost(std::string(field.value()));
            continue;
        }
        req->header().add(field.name_string(), std::string(field.value()));
    }
    if ((hosts == 0 && msg.version() >= 11) || hosts > 1) {
        answerUnreadable(*conn, hosts == 0 ? "400 Bad Request: missing required Host header"
                                           : "400 Bad Request: too many Host headers");
        lingeringClose(*conn);
        return false;
    }
    req->setRemoteAddr(conn->remoteAddr());
    req->setContentLength(parser.chunked() ? -1 : static_cast<int64_t>(parser.content_length().value_or(0)));
    bool expectContinue =
        msg.version() >= 11 && !parser.is_done() && internal::equalFold(req->header().get("Expect"), "100-continue");
    auto body = std::make_shared<BodyReader>(*conn, stream, buffer, parser, expectContinue);
    req->setBody(body);
    auto [ctx, cancel] = withCancel(base.first);
    req->setContext(ctx);

    // However this request ends, the watcher lets go of the socket and the context ends.
    struct Running {
        internal::ConnWatcher& watcher;
        uint64_t watch;
        CancelFunc cancel;
        ~Running() {
            watcher.remove(watch);
            cancel();
        }
    } running{watcher, watcher.add(conn->fd(), cancel), cancel};
    uint64_t watch = running.watch;
    Response::TakeOver takeOver = [&]() -> Result<ConnPtr> {
        watcher.remove(watch);
        slot.drop();
        auto data = buffer.data();
        std::string pending(static_cast<const char*>(data.data()), data.size());
        buffer.consume(buffer.size());
        return std::make_unique<TakenConn>(std::move(conn), std::move(pending));
    };
    bool keepAlive = options.keepAlive && msg.keep_alive();
    Response w(*conn, *req, keepAlive, std::move(takeOver));
    try {
        handler(w, *req);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "http: panic serving %s: %s\n", req->remoteAddr().c_str(), e.what());
        w.fault();
    } catch (...) {
        std::fprintf(stderr, "http: panic serving %s\n", req->remoteAddr().c_str());
        w.fault();
    }
    watcher.remove(watch);
    if (w.takenOver()) return false;
    w.finish(*body);
    cancel();
    if (w.broken()) return false;
    if (w.closeAfter()) {
        if (!body->done()) lingeringClose(*conn);
        return false;
    }
    return true;
}

Server::Server(Handler handler, ServerOptions options) : impl_(std::make_unique<Impl>(std::move(handler), options)) {
    ignoreSigpipe();
}

Server::~Server() {
    close();
    impl_->pool.wait();
}

Error Server::serve(Listener listener) {
    auto acceptors = std::make_shared<internal::Acceptors>(std::move(listener), kThreadIdleTime);
    {
        std::lock_guard lock(impl_->mu);
        if (impl_->closed) return {};
        impl_->listeners.insert(acceptors.get());
    }
    if (!impl_->pool.run([impl = impl_.get(), acceptors] { impl->acceptLoop(acceptors); })) {
        acceptors->stop(Error("accept: cannot start a connection thread"));
        acceptors->leave();
    }
    // This thread starts more when the serving ones are held up in handlers.
    while (size_t n = acceptors->watch()) {
        while (n-- > 0 && acceptors->enter()) impl_->startAcceptor(acceptors);
    }
    Error result = acceptors->wait();
    std::lock_guard lock(impl_->mu);
    impl_->listeners.erase(acceptors.get());
    return impl_->closed ? Error() : result;
}

void Server::serveConn(std::unique_ptr<FdConn> conn) {
    // The task owns the connection until its thread takes it.
    auto owned = std::make_shared<std::unique_ptr<FdConn>>(std::move(conn));
    impl_->pool.run([impl = impl_.get(), owned] {
        internal::ConnSlots::Slot slot(impl->slots);
        impl->serveConn(std::move(*owned), slot);
    });
}

void Server::close() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->closed = true;
        for (internal::Acceptors* a : impl_->listeners) a->stop({});
    }
    impl_->slots.closeAll();
    impl_->pool.stop();
    impl_->base.second();
}

}  // namespace platform::http
