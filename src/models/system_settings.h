// Records of the system group's settings and actions: update check, password, session
// token and the modules the pages hide.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"

namespace models {

// A false NeedUpdate is omitted, so a result without the needUpdate key means that no update is
// needed.
struct SystemCheckUpdateResponseResult {
    std::string Msg;
    bool NeedUpdate = false;
};
using SystemCheckUpdateResponse = ResultResponse<SystemCheckUpdateResponseResult>;

struct SystemAutoCheckUpdateRequest {
    bool Enable = false;
};

struct NasSystemSetPasswordRequest {
    std::string Password;
};

struct SystemCsrfTokenResponseResult {
    std::string Token;
};
using SystemCsrfTokenResponse = ResultResponse<SystemCsrfTokenResponseResult>;

struct SystemModuleSettingsRequest {
    // The optional keeps two requests apart: [] is a given, empty list, while absent or null
    // leaves it unset. Test it before use.
    std::optional<std::vector<std::string>> DiableDisplay;  // absent or null: not given
};

struct SystemModuleSettingsResponseResult {
    // A plain vector, since the reply has no "not given" state to express.
    std::vector<std::string> DiableDisplay;  // [] when none
};

// Unlike the others, its result is always written.
struct SystemModuleSettingsResponse {
    std::string Error;
    // Plain and not optional, which is why ResultResponse does not fit. With nothing hidden the
    // reply is {"result":{"diableDisplay":[]}}.
    SystemModuleSettingsResponseResult Result;
    std::string Scope;
    int64_t Success = 0;
};

}  // namespace models

template <>
constexpr auto platform::json::fields<models::SystemCheckUpdateResponseResult>() {
    using R = models::SystemCheckUpdateResponseResult;
    return std::tuple{json::field("msg", &R::Msg, json::omitempty),
                      json::field("needUpdate", &R::NeedUpdate, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::SystemCheckUpdateResponse>() {
    return models::resultResponseFields<models::SystemCheckUpdateResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemAutoCheckUpdateRequest>() {
    // No omitempty, so switching the check off is written as an explicit false.
    return std::tuple{json::field("enable", &models::SystemAutoCheckUpdateRequest::Enable)};
}

template <>
constexpr auto platform::json::fields<models::NasSystemSetPasswordRequest>() {
    return std::tuple{json::field("password", &models::NasSystemSetPasswordRequest::Password)};
}

template <>
constexpr auto platform::json::fields<models::SystemCsrfTokenResponseResult>() {
    // token is written even when empty, so the key is there whenever the result is.
    return std::tuple{json::field("token", &models::SystemCsrfTokenResponseResult::Token)};
}
template <>
constexpr auto platform::json::fields<models::SystemCsrfTokenResponse>() {
    return models::resultResponseFields<models::SystemCsrfTokenResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::SystemModuleSettingsRequest>() {
    // The string is the name in the JSON and stands apart from the member's name. Request and
    // reply spell it alike, so a change has to cover both and the page.
    return std::tuple{json::field("diableDisplay", &models::SystemModuleSettingsRequest::DiableDisplay)};
}

template <>
constexpr auto platform::json::fields<models::SystemModuleSettingsResponseResult>() {
    return std::tuple{json::field("diableDisplay", &models::SystemModuleSettingsResponseResult::DiableDisplay)};
}

template <>
constexpr auto platform::json::fields<models::SystemModuleSettingsResponse>() {
    using R = models::SystemModuleSettingsResponse;
    // result alone lacks omitempty; the other envelope keys drop out when empty, as in the shared
    // helper.
    return std::tuple{json::field("error", &R::Error, json::omitempty), json::field("result", &R::Result),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty)};
}
