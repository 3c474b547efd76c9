/*
 * Finds the web session's id in the request's cookies and asks ubus for the token kept in that
 * session. SystemGetSession picks the id and hands it to sessionToken, which also works alone for
 * a caller that already has an id. Each level of the answer is checked before the next is read.
 */
#include "service/system/system_session.h"

#include "platform/cookie.h"
#include "platform/json/record.h"
#include "service/core/ubus.h"

namespace service {
namespace {

struct SessionGetMessage {
    std::string UbusRpcSession;
};

}  // namespace
}  // namespace service

// A specialisation has to be declared in a namespace that encloses the template's own, so
// `service` is closed around it.
template <>
constexpr auto platform::json::fields<service::SessionGetMessage>() {
    return std::tuple{json::field("ubus_rpc_session", &service::SessionGetMessage::UbusRpcSession)};
}

namespace service {

platform::Result<models::SystemCsrfTokenResponse> SystemGetSession(const platform::Context& ctx,
                                                                   const std::vector<std::string>& cookieHeaders) {
    std::optional<std::string> sid;
    // The first cookie found decides. If its session turns out to be dead, the later names are not
    // tried.
    for (const char* name : {"sysauth", "sysauth_http", "sysauth_https"})
        if ((sid = platform::cookieValue(cookieHeaders, name))) break;
    if (!sid) return platform::fail("need auth");
    auto token = sessionToken(ctx, *sid);
    if (!token) return platform::unexpected(token.error());
    return models::SystemCsrfTokenResponse{.Result = models::SystemCsrfTokenResponseResult{.Token = *token}};
}

platform::Result<std::string> sessionToken(const platform::Context& ctx, const std::string& sid) {
    auto answer = UbusCall(ctx, "session", "get", SessionGetMessage{.UbusRpcSession = sid});
    if (!answer) return platform::fail("获取session失败");
    const auto* root = answer->if_object();
    const auto* values = root ? root->if_contains("values") : nullptr;
    const auto* fields = values ? values->if_object() : nullptr;
    const auto* token = fields ? fields->if_contains("token") : nullptr;
    // A token that is missing, not a string or empty gives the same error. is_string() has to come
    // before get_string().
    if (!token || !token->is_string() || token->get_string().empty()) return platform::fail("fail to get token");
    return std::string(token->get_string());
}

}  // namespace service
