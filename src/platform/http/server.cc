#include "platform/http/server.h"

#include <pthread.h>
#include <signal.h>

#include <boost/beast/http/read.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/http/internal/ascii.h"
#include "platform/http/internal/body_reader.h"
#include "platform/http/internal/conn_watcher.h"
#include "platform/http/internal/response.h"

namespace platform::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using internal::BodyReader;
using internal::ConnStream;
using internal::RequestParser;
using internal::Response;

namespace {

// Go's default limit on the request head.
constexpr size_t kMaxHeaderBytes = (1 << 20) + 4096;
// How long a connection whose request body was left unread is drained after the reply.
constexpr auto kLingerTime = std::chrono::seconds(1);
// Finished connection threads kept for the next connections; more would only hold memory.
constexpr size_t kMaxIdleThreads = 16;

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackFactor = 8;  // sanitizer frames are much larger
#else
constexpr size_t kStackFactor = 1;
#endif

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
    struct Task {
        uint64_t id;
        std::unique_ptr<FdConn> conn;
    };
    Handler handler;
    ServerOptions options;
    std::mutex mu;
    std::condition_variable cv;
    bool closed = false;
    std::set<Listener*> listeners;
    std::map<uint64_t, FdConn*> live;  // connections the server owns, for close()
    uint64_t nextConn = 1;
    size_t running = 0;  // connection threads, idle ones too
    size_t idle = 0;
    std::deque<Task> queue;  // connections handed to idle threads
    std::condition_variable work;
    std::vector<pthread_t> finished;
    internal::ConnWatcher watcher;
    std::pair<Context, CancelFunc> base = withCancel(Context::background());

    Impl(Handler h, ServerOptions o) : handler(std::move(h)), options(o) {}

    // What a new thread starts with.
    struct Spawn {
        Impl* impl;
        Task task;
    };

    static void* threadMain(void* arg) {
        std::unique_ptr<Spawn> spawn(static_cast<Spawn*>(arg));
        Impl* impl = spawn->impl;
        Task task = std::move(spawn->task);
        spawn.reset();
        for (;;) {
            impl->serveConn(task.id, std::move(task.conn));
            std::unique_lock lock(impl->mu);
            if (!impl->awaitTask(lock, task)) {
                --impl->running;
                impl->finished.push_back(pthread_self());
                impl->cv.notify_all();
                return nullptr;
            }
        }
    }

    // Keeps the thread idle for the next connection; false when it should end instead.
    bool awaitTask(std::unique_lock<std::mutex>& lock, Task& next) {
        if (closed || idle >= kMaxIdleThreads) return false;
        ++idle;
        work.wait(lock, [&] { return closed || !queue.empty(); });
        --idle;
        if (queue.empty()) return false;
        next = std::move(queue.front());
        queue.pop_front();
        return true;
    }

    void start(std::unique_ptr<FdConn> conn) {
        std::unique_lock lock(mu);
        if (closed) return;
        uint64_t id = nextConn++;
        live.emplace(id, conn.get());
        // Every queued task has its own idle thread waiting for it.
        if (queue.size() < idle) {
            queue.push_back(Task{id, std::move(conn)});
            lock.unlock();
            work.notify_one();
            return;
        }
        ++running;
        lock.unlock();
        auto spawn = std::make_unique<Spawn>(Spawn{this, Task{id, std::move(conn)}});
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, std::max<size_t>(options.stackSize * kStackFactor, PTHREAD_STACK_MIN));
        pthread_t tid;
        int rc = pthread_create(&tid, &attr, threadMain, spawn.get());
        pthread_attr_destroy(&attr);
        if (rc == 0) {
            spawn.release();
            return;
        }
        std::fprintf(stderr, "http: cannot start a connection thread: %s\n", std::strerror(rc));
        lock.lock();
        live.erase(id);
        --running;
    }

    void reap() {
        std::vector<pthread_t> done;
        {
            std::lock_guard lock(mu);
            done.swap(finished);
        }
        for (pthread_t t : done) pthread_join(t, nullptr);
    }

    // Removes the connection from the server's set; false when close() got there first.
    void forget(uint64_t id) {
        std::lock_guard lock(mu);
        live.erase(id);
    }

    void serveConn(uint64_t id, std::unique_ptr<FdConn> conn);
    // One request; false when the connection must not carry another.
    bool serveRequest(uint64_t id, std::unique_ptr<FdConn>& conn, ConnStream& stream, beast::flat_buffer& buffer);
};

void Server::Impl::serveConn(uint64_t id, std::unique_ptr<FdConn> conn) {
    ConnStream stream(*conn);
    beast::flat_buffer buffer;
    while (conn && serveRequest(id, conn, stream, buffer)) {
    }
    if (conn) {
        forget(id);
        conn->close();
    }
}

bool Server::Impl::serveRequest(uint64_t id, std::unique_ptr<FdConn>& conn, ConnStream& stream,
                                beast::flat_buffer& buffer) {
    RequestParser parser;
    parser.header_limit(kMaxHeaderBytes);
    parser.body_limit(boost::none);
    boost::system::error_code ec;
    bhttp::read_header(stream, buffer, parser, ec);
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

    uint64_t watch = watcher.add(conn->fd(), cancel);
    Response::TakeOver takeOver = [&]() -> Result<ConnPtr> {
        watcher.remove(watch);
        forget(id);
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
    if (w.takenOver()) {
        cancel();
        return false;
    }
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

Server::~Server() { close(); }

Error Server::serve(Listener listener) {
    {
        std::lock_guard lock(impl_->mu);
        if (impl_->closed) return {};
        impl_->listeners.insert(&listener);
    }
    Error result;
    for (;;) {
        auto conn = listener.accept();
        impl_->reap();
        if (conn) {
            impl_->start(std::move(*conn));
            continue;
        }
        std::lock_guard lock(impl_->mu);
        if (!impl_->closed) result = conn.error();
        break;
    }
    std::lock_guard lock(impl_->mu);
    impl_->listeners.erase(&listener);
    return result;
}

void Server::close() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->closed = true;
        for (Listener* l : impl_->listeners) l->shutdown();
        for (auto& [id, conn] : impl_->live) conn->abort();
    }
    impl_->work.notify_all();
    impl_->base.second();
    {
        std::unique_lock lock(impl_->mu);
        impl_->cv.wait(lock, [&] { return impl_->running == 0; });
    }
    impl_->reap();
}

}  // namespace platform::http
