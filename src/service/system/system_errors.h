// Error texts the system group's operations share.
#pragma once

namespace service {

// A request body that does not decode into the operation's request.
inline constexpr const char* kBadRequestBody = "请求解析失败";

}  // namespace service
