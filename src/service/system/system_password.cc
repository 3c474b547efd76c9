#include "service/system/system_password.h"

#include <string>

#include "models/system_settings.h"
#include "service/core/request_body.h"
#include "service/core/ubus.h"
#include "service/system/system_errors.h"

namespace service {
namespace {

struct SetPasswordMessage {
    std::string Username;
    std::string Password;
};

}  // namespace
}  // namespace service

template <>
constexpr auto platform::json::fields<service::SetPasswordMessage>() {
    return std::tuple{json::field("username", &service::SetPasswordMessage::Username),
                      json::field("password", &service::SetPasswordMessage::Password)};
}

namespace service {

platform::Result<bool> SystemSetPassword(const platform::Context& ctx, platform::io::Reader& body) {
    models::NasSystemSetPasswordRequest req;
    // The decoder's message may quote the body, and so the password.
    if (getBody(req, body)) return platform::fail(kBadRequestBody);
    auto answer =
        UbusCall(ctx, "luci", "setPassword", SetPasswordMessage{.Username = "root", .Password = req.Password});
    // The process error says no more than its exit status.
    if (!answer) return platform::fail("设置密码错误");
    const auto* fields = answer->if_object();
    const auto* result = fields ? fields->if_contains("result") : nullptr;
    return result && result->is_bool() && result->get_bool();
}

}  // namespace service
