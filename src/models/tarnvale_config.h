// Records of the generic routes over section `main` of the program's own UCI package.
#pragma once

#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Values is a vector whatever the Type, so a single value is sent as a list of one.
struct TarnvaleConfigRequest {
    std::string Key;
    std::string Type;  // "list" appends; anything else sets
    std::vector<std::string> Values;
};

struct TarnvaleGetConfigRequest {
    std::string Key;
};

struct TarnvaleDeleteConfigRequest {
    std::string Key;
};

// Same shape as the request, but Type means something else: here it tells how the key is stored,
// there it picks an action. Sent back unchanged, "option" would set the values and "list" would
// append them to those already there.
struct TarnvaleConfigResponseResult {
    std::string Key;
    std::string Type;  // "option" or "list"
    std::vector<std::string> Values;
};

using TarnvaleConfigResponse = ResultResponse<TarnvaleConfigResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::TarnvaleConfigRequest>() {
    using R = models::TarnvaleConfigRequest;
    // No omitempty on these keys, so empty strings and an empty list are written out.
    return std::tuple{json::field("key", &R::Key), json::field("type", &R::Type), json::field("values", &R::Values)};
}

template <>
constexpr auto platform::json::fields<models::TarnvaleGetConfigRequest>() {
    return std::tuple{json::field("key", &models::TarnvaleGetConfigRequest::Key)};
}

template <>
constexpr auto platform::json::fields<models::TarnvaleDeleteConfigRequest>() {
    return std::tuple{json::field("key", &models::TarnvaleDeleteConfigRequest::Key)};
}

template <>
constexpr auto platform::json::fields<models::TarnvaleConfigResponseResult>() {
    using R = models::TarnvaleConfigResponseResult;
    return std::tuple{json::field("key", &R::Key), json::field("type", &R::Type), json::field("values", &R::Values)};
}

template <>
constexpr auto platform::json::fields<models::TarnvaleConfigResponse>() {
    // An unset result drops out of the envelope, while a set one carries all three keys.
    return models::resultResponseFields<models::TarnvaleConfigResponseResult>();
}
