/*
 * Turns an error into the JSON envelope: RespError picks the code and scope, and RespErrorString
 * writes them.
 */
#include "server/reply.h"

#include "lib/scope_error/scope_err.h"
#include "server/envelope.h"

namespace server {

void RespErrorString(int64_t code, std::string scope, std::string error, platform::http::ResponseWriter& w) {
    RespJson(200, SDKNormalResponse{.Error = std::move(error), .Scope = std::move(scope), .Success = code}, w);
}

void RespError(const platform::Error& error, platform::http::ResponseWriter& w) {
    int64_t code = kCodeFailed;
    std::string scope;
    if (const auto* scoped = error.as<scope_error::ScopeErr>()) {
        // Code 0 is what replySuccess sends, so a failure carrying it keeps kCodeFailed.
        if (scoped->Code() != 0) code = scoped->Code();
        scope = scoped->Scope().empty() ? "common" : scoped->Scope();
    }
    RespErrorString(code, std::move(scope), error.message(), w);
}

}  // namespace server
