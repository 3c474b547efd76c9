// The reply form {"result":{...}} shared by many groups: the envelope's keys
// are left unset by the operations and so omitted, and so is an absent result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "platform/json/record.h"

namespace models {

template <class R>
struct ResultResponse {
    std::string Error;
    std::optional<R> Result;
    std::string Scope;
    int64_t Success = 0;
};

// The field table of ResultResponse<R>; declare fields<ResultResponse<R>>() with it.
template <class R>
constexpr auto resultResponseFields() {
    using T = ResultResponse<R>;
    namespace json = platform::json;
    return std::tuple{
        json::field("error", &T::Error, json::omitempty), json::field("result", &T::Result, json::omitempty),
        json::field("scope", &T::Scope, json::omitempty), json::field("success", &T::Success, json::omitempty)};
}

}  // namespace models
