/*
 * Finds the caller's session id in the Cookie header lines and asks the ubus session service for
 * the token stored under it. The cookie helpers work on views into the header lines and copy only
 * the value they return. A missing cookie, a failed call and an answer without a usable token each
 * end in their own error.
 */
#include "service/system_session.h"

#include <algorithm>

#include "platform/json/record.h"
#include "service/ubus.h"

namespace service {
namespace {

std::string_view trimBlanks(std::string_view s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// Printable ASCII except the double quote, the semicolon and the backslash.
bool validCookieValue(std::string_view v) {
    return std::all_of(v.begin(), v.end(),
                       [](unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != ';' && c != '\\'; });
}

// Walks the parts between semicolons. Names must match exactly, including case, and the value runs
// from the first "=", so "a=b=c" gives "b=c" for "a".
std::optional<std::string> cookieIn(std::string_view line, std::string_view name) {
    while (!line.empty()) {
        size_t end = line.find(';');
        std::string_view part = trimBlanks(line.substr(0, end));
        // The line is shortened before any continue, which is what makes the loop end.
        line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
        size_t eq = part.find('=');
        if (eq == std::string_view::npos || part.substr(0, eq) != name) continue;
        std::string_view value = part.substr(eq + 1);
        // Quotes go before validation, which forbids them. The size test keeps a lone quote from
        // counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (validCookieValue(value)) return std::string(value);
    }
    return std::nullopt;
}

struct sessionGetMessage {
    std::string UbusRpcSession;
};

}  // namespace
}  // namespace service

template <>
constexpr auto platform::json::fields<service::sessionGetMessage>() {
    return std::tuple{json::field("ubus_rpc_session", &service::sessionGetMessage::UbusRpcSession)};
}

namespace service {

std::optional<std::string> requestCookie(const std::vector<std::string>& cookieHeaders, std::string_view name) {
    for (const auto& line : cookieHeaders)
        if (auto value = cookieIn(line, name)) return value;
    return std::nullopt;
}

platform::Result<models::SystemCsrfTokenResponse> SystemGetSession(const platform::Context& ctx,
                                                                   const std::vector<std::string>& cookieHeaders) {
    std::optional<std::string> sid;
    // A later name is tried only when the earlier one yields no value in any header line.
    for (const char* name : {"sysauth", "sysauth_http", "sysauth_https"})
        if ((sid = requestCookie(cookieHeaders, name))) break;
    if (!sid) return platform::fail("need auth");
    auto answer = UbusCall(ctx, "session", "get", sessionGetMessage{.UbusRpcSession = *sid});
    if (!answer) return platform::fail("获取session失败");
    // Each step yields null when a level is missing or is no object, so an answer of another shape
    // ends in the token error.
    const auto* root = answer->if_object();
    const auto* values = root ? root->if_contains("values") : nullptr;
    const auto* fields = values ? values->if_object() : nullptr;
    const auto* token = fields ? fields->if_contains("token") : nullptr;
    if (!token || !token->is_string() || token->get_string().empty()) return platform::fail("fail to get token");
    return models::SystemCsrfTokenResponse{
        .Result = models::SystemCsrfTokenResponseResult{.Token = std::string(token->get_string())}};
}

}  // namespace service
