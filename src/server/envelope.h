// The two reply envelopes of the JSON API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace server {

// Reply codes the frame itself sets.
inline constexpr int64_t kCodeFailed = -1000;     // an operation error without a code of its own
inline constexpr int64_t kCodeNeedLogin = -1001;  // refused by the login gate

// The general envelope: success is always written, null when no code is attached.
struct SDKNormalResponse {
    std::string Detail;
    std::string Error;
    std::string Scope;
    std::optional<int64_t> Success;
};

// The bare envelope: an empty one is written as {}.
struct JSONResponse {
    std::string Error;
    std::string Scope;
    int64_t Success = 0;
};

}  // namespace server

template <>
constexpr auto platform::json::fields<server::SDKNormalResponse>() {
    using R = server::SDKNormalResponse;
    return std::tuple{json::field("detail", &R::Detail, json::omitempty),
                      json::field("error", &R::Error, json::omitempty),
                      json::field("scope", &R::Scope, json::omitempty), json::field("success", &R::Success)};
}

template <>
constexpr auto platform::json::fields<server::JSONResponse>() {
    using R = server::JSONResponse;
    return std::tuple{json::field("error", &R::Error, json::omitempty),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty)};
}
