/*
 * Answers the DHNS routes in two ways. The connect, proxy and forward handlers make any checks
 * first, then take the raw connection out of the HTTP server and move it to dhnsServer, after
 * which no HTTP reply is sent. The notice handlers run an operation on the request body and write
 * its text back.
 */
#include "server/dhns_handlers.h"

#include "service/core/startup.h"
#include "service/dhns/dhns_notices.h"

namespace server {
namespace {

using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

// The connection, with the bytes the server read past the head first; nothing when it cannot
// be taken, and then nothing is written either.
platform::http::ConnPtr takeOver(ResponseWriter& w) {
    auto conn = w.takeOver();
    return conn ? std::move(*conn) : nullptr;
}

// A refused set-up request: the connection ends with the reply.
void refuse(ResponseWriter& w, std::string_view text) {
    w.header().set("Connection", "close");
    platform::http::error(w, text, 400);
}

// Op is fixed at compile time, so each notice gets its own handler that captures just the backend,
// which must outlive it.
template <service::NoticeReply (*Op)(service::ServiceBackend&, platform::io::Reader&)>
platform::http::Handle notice(service::ServiceBackend& s) {
    return [&s](ResponseWriter& w, Request& r, const Params&) {
        auto reply = Op(s, r.body());
        // Any status but 200 goes out as an error reply with the operation's own text.
        if (reply.status != 200) return platform::http::error(w, reply.text, reply.status);
        w.write(reply.text);
    };
}

}  // namespace

platform::http::Handle DhnsConnect(service::ServiceBackend& s) {
    return [&s](ResponseWriter& w, Request& r, const Params&) {
        auto conn = takeOver(w);
        if (!conn) return;
        service::log().Debugln("dhns connect in");
        s.dhnsServer->HandleConn(r.context(), std::move(conn));
    };
}

platform::http::Handle DhnsProxy(service::ServiceBackend& s) {
    return [&s](ResponseWriter& w, Request& r, const Params&) {
        std::string id = r.header().get("Proxyid");
        // Checked while w can still carry a 400; once the connection is taken over it cannot.
        if (id.empty()) return refuse(w, "proxy error");
        auto conn = takeOver(w);
        if (!conn) return;
        service::log().Debugln("dhns proxy in");
        (void)s.dhnsServer->PutDhnsConn(id, std::move(conn));
    };
}

platform::http::Handle DhnsForward(service::ServiceBackend& s) {
    return [&s](ResponseWriter& w, Request& r, const Params&) {
        std::string target = r.header().get("Targetaddr");
        // The address comes from the client, so it is checked against the allowed targets before
        // the takeover; forward() gets the same string that was checked.
        if (!s.dhnsServer->tunnelAllowed(target)) return refuse(w, "target addr error");
        auto conn = takeOver(w);
        if (!conn) return;
        s.dhnsServer->forward(r.context(), std::move(conn), target);
    };
}

platform::http::Handle DhnsChange(service::ServiceBackend& s) { return notice<service::DhnsChange>(s); }

platform::http::Handle DhcpValid(service::ServiceBackend& s) { return notice<service::DhcpValid>(s); }

platform::http::Handle DhnsServiceDisabled() {
    return [](ResponseWriter& w, Request&, const Params&) { platform::http::error(w, "ServiceDisabled", 501); };
}

}  // namespace server
