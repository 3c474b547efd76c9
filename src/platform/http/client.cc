/*
 * Sends a request over a kept or newly dialled connection and returns the reply once it has been
 * read whole. send() parses the URL and builds the head once, then loops: it takes an idle
 * connection or dials, and lets exchange() write the request and parse the answer. What exchange()
 * reports besides the reply decides whether the connection goes back to the pool and whether a
 * failure may be tried again. The mutex covers only the idle list, so no lock is held during
 * network traffic.
 */
#include "platform/http/client.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "platform/http/fd_conn.h"
#include "platform/http/internal/ascii.h"
#include "platform/http/internal/conn_stream.h"

namespace platform::http {

namespace bhttp = boost::beast::http;

Client::Client(Dialer dial, ClientOptions options) : dial_(std::move(dial)), options_(options) {}

namespace {

struct Target {
    std::string host;
    std::string path;  // with the query
};

Result<Target> parseUrl(const std::string& url) {
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme)) {
        size_t colon = url.find("://");
        if (colon == std::string::npos) return fail("unsupported protocol scheme \"\"");
        return fail(fmt::format("unsupported protocol scheme \"{}\"", url.substr(0, colon)));
    }
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find_first_of("/?");
    Target t{rest.substr(0, slash), slash == std::string::npos ? "/" : rest.substr(slash)};
    if (t.path.front() == '?') t.path = "/" + t.path;
    if (t.host.empty()) return fail("http: no Host in request URL");
    return t;
}

// Go's url.Error operation: "Get", "Post".
std::string operation(const std::string& method) {
    return method.empty() ? std::string() : internal::toUpper(method[0]) + internal::lower(method.substr(1));
}

std::string requestHead(const ClientRequest& req, const Target& target) {
    std::string out = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n", req.method, target.path, target.host);
    if (!req.header.has("User-Agent")) out += "User-Agent: Go-http-client/1.1\r\n";
    bool bodyMethod = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
    // A POST, PUT or PATCH without a body still says "Content-Length: 0"; a GET without one sends
    // no length at all.
    if (!req.body.empty() || bodyMethod) out += fmt::format("Content-Length: {}\r\n", req.body.size());
    for (const auto& [key, value] : req.header.entries()) {
        // Both were already written above, from the body and the URL; a second, different value
        // would make the request ambiguous. Header keeps its keys in canonical form, so an exact
        // comparison is enough.
        if (key == "Content-Length" || key == "Host") continue;
        out += fmt::format("{}: {}\r\n", key, value);
    }
    return out + "\r\n";
}

}  // namespace

Result<ClientResponse> Client::exchange(const Context& ctx, Conn& conn, const std::string& head,
                                        const ClientRequest& req, bool& reusable, bool& nothingRead) {
    reusable = false;
    nothingRead = true;
    // A cancelled context unblocks the exchange by killing the connection.
    CancelHook hook = ctx.onCancel([&conn] { conn.abort(); });
    // If this write fails, nothingRead is still true, so send() treats it like a connection that
    // closed before replying.
    if (auto err = conn.write(head + req.body)) return fail(err);
    internal::ConnStream stream(conn);
    boost::beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    parser.header_limit(1 << 20);
    // Beast limits the body size by default; this lifts the limit, and the whole body is then held
    // in memory.
    parser.body_limit(boost::none);
    // A reply to HEAD may announce a length but carries no body; without the skip the parser would
    // wait for bytes that never come.
    if (req.method == "HEAD") parser.skip(true);
    boost::system::error_code ec;
    bhttp::read(stream, buffer, parser, ec);
    // Both tests are needed: a byte may have arrived and still sit unparsed in the buffer.
    nothingRead = buffer.size() == 0 && !parser.got_some();
    if (ec) {
        if (stream.error()) return fail(stream.error());
        if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return fail("unexpected EOF");
        return fail(Error("malformed HTTP response: " + ec.message()));
    }
    auto& msg = parser.get();
    ClientResponse resp;
    resp.status = static_cast<int>(msg.result_int());
    // add() rather than set(), so that repeated fields such as Set-Cookie all survive.
    for (const auto& field : msg) resp.header.add(field.name_string(), std::string(field.value()));
    resp.body = std::move(msg.body());
    // Bytes left over after the reply would be lost with this buffer, and the next exchange would
    // start reading in the middle of something, so such a connection is not reused.
    reusable = msg.keep_alive() && buffer.size() == 0;
    return resp;
}

Result<ClientResponse> Client::send(const Context& parent, const ClientRequest& req) {
    std::string op = fmt::format("{} \"{}\"", operation(req.method), req.url);
    auto target = parseUrl(req.url);
    if (!target) return fail(wrapPrefix(op + ": ", target.error()));
    auto [ctx, cancel] = options_.timeout.count() > 0 ? withTimeout(parent, options_.timeout) : withCancel(parent);
    std::string head = requestHead(req, *target);
    // A cancel or timeout aborts the connection and would show up as a mere I/O error, so the real
    // cause replaces it. The parent is asked first: if it is not done but ctx is, the client's own
    // timeout ran out.
    auto why = [&](const Error& err) {
        Error cause = err;
        if (parent.done()) {
            cause = parent.err();
        } else if (ctx.done()) {
            cause = Error::wrap("context deadline exceeded (Client.Timeout exceeded while awaiting headers)",
                                deadlineExceeded());
        }
        cancel();
        return fail(wrapPrefix(op + ": ", cause));
    };
    for (;;) {
        ConnPtr conn = takeIdle();
        bool kept = conn != nullptr;
        if (!kept) {
            auto dialled = dial_(ctx);
            if (!dialled) return why(dialled.error());
            conn = std::move(*dialled);
        }
        bool reusable = false, nothingRead = true;
        auto resp = exchange(ctx, *conn, head, req, reusable, nothingRead);
        if (resp) {
            if (reusable) keepIdle(std::move(conn));
            cancel();
            return resp;
        }
        // A kept connection the server closed meanwhile fails before any reply: try the next one.
        if (!kept || !nothingRead || ctx.done()) return why(resp.error());
    }
}

Result<ClientResponse> Client::get(const Context& ctx, const std::string& url) {
    return send(ctx, ClientRequest{"GET", url, {}, {}});
}

Result<ClientResponse> Client::post(const Context& ctx, const std::string& url, const std::string& contentType,
                                    std::string body) {
    ClientRequest req{"POST", url, {}, std::move(body)};
    req.header.set("Content-Type", contentType);
    return send(ctx, req);
}

// Hands out the connection kept last, which has had the least time to be closed by the server. A
// null result tells send() to dial.
ConnPtr Client::takeIdle() {
    std::lock_guard lock(mu_);
    if (idle_.empty()) return nullptr;
    ConnPtr conn = std::move(idle_.back());
    idle_.pop_back();
    return conn;
}

void Client::keepIdle(ConnPtr conn) {
    std::lock_guard lock(mu_);
    // With the pool full the connection is not stored and is destroyed along with the parameter; a
    // maxIdle of 0 therefore turns reuse off.
    if (idle_.size() < options_.maxIdle) idle_.push_back(std::move(conn));
}

Client::Dialer unixDialer(std::string path) {
    return [path = std::move(path)](const Context&) { return dialUnix(path); };
}

}  // namespace platform::http
