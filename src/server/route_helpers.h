// What every route group file shares: the registrar that puts a handler behind the gate,
// and the handler templates that turn an operation's result into its reply.
#pragma once

#include <string>
#include <type_traits>

#include "platform/http/router.h"
#include "server/backend_func.h"
#include "server/envelope.h"
#include "server/reply.h"
#include "server/session_check.h"
#include "service/core/service_backend.h"

namespace server {

// Registers gated handlers under the API prefix on one router, for one service object.
class Registrar {
public:
    Registrar(platform::http::Router& r, service::ServiceBackend& s, SessionCheck& check)
        : r_(r), s_(s), check_(check) {}

    void add(const char* method, const std::string& path, backendFunc handler);
    // The same gated handle under the path and under "u/" + path.
    void addWithTwin(const char* method, const std::string& path, backendFunc handler);

    service::ServiceBackend& backend() { return s_; }

private:
    platform::http::Router& r_;
    service::ServiceBackend& s_;
    SessionCheck& check_;
};

// A route group registers its rows, in table order.
using RouteGroup = void (*)(Registrar&);

// The record the operation built, envelope included; or its error for the gate to answer.
template <class R>
platform::Error reply(const platform::Result<R>& result, platform::http::ResponseWriter& w) {
    if (!result) return result.error();
    RespJson(200, *result, w);
    return {};
}

// The plain success of a write: {"success":0}.
platform::Error replySuccess(const platform::Error& err, platform::http::ResponseWriter& w);

// The operation with the context, and with the request's body when it reads one.
template <auto Op>
auto call(const platform::Context& ctx, platform::http::Request& r) {
    if constexpr (std::is_invocable_v<decltype(Op), const platform::Context&>)
        return Op(ctx);
    else
        return Op(ctx, r.body());
}

// The handler template for an operation that builds its reply record.
template <auto Op>
backendFunc recordOp() {
    return [](const platform::Context& ctx, platform::http::ResponseWriter& w, platform::http::Request& r,
              const platform::http::Params&) { return reply(call<Op>(ctx, r), w); };
}

// The handler template for an operation that only succeeds or fails.
template <auto Op>
backendFunc successOp() {
    return [](const platform::Context& ctx, platform::http::ResponseWriter& w, platform::http::Request& r,
              const platform::http::Params&) { return replySuccess(call<Op>(ctx, r), w); };
}

}  // namespace server
