/*
 * Puts each handler behind the login gate before it reaches the router, and writes the plain
 * success reply.
 */
#include "server/route_helpers.h"

#include "server/login_gate.h"
#include "server/router_init.h"

namespace server {

void Registrar::add(const char* method, const std::string& path, backendFunc handler) {
    r_.handle(method, kApiPrefix + path, wrapNeedLogin(check_, std::move(handler)));
}

void Registrar::addWithTwin(const char* method, const std::string& path, backendFunc handler) {
    auto handle = wrapNeedLogin(check_, std::move(handler));
    r_.handle(method, kApiPrefix + path, handle);
    // The prefix becomes a std::string first because two C strings cannot be joined with +.
    r_.handle(method, std::string(kApiPrefix) + "u/" + path, handle);
}

platform::Error replySuccess(const platform::Error& err, platform::http::ResponseWriter& w) {
    // Returned unwritten, so that the gate answers it.
    if (err) return err;
    RespJson(200, SDKNormalResponse{.Success = 0}, w);
    return {};
}

}  // namespace server
