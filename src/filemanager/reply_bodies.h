// The JSON bodies of the replies. Most are maps on the wire, whose keys come
// sorted: each field table lists its keys in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace filemanager {

struct SizeBody {
    int64_t Size = 0;
    bool Success = false;
};

struct ContentBody {
    std::string Content;
    bool Success = false;
};

// Failed is null for copy and move when nothing failed, [] for delete_batch.
struct FailedBody {
    std::optional<std::vector<std::string>> Failed;
    bool Success = false;
};

struct ErrorBody {
    std::string Error;
};

}  // namespace filemanager

template <>
constexpr auto platform::json::fields<filemanager::SizeBody>() {
    using T = filemanager::SizeBody;
    return std::tuple{field("size", &T::Size), field("success", &T::Success)};
}
template <>
constexpr auto platform::json::fields<filemanager::ContentBody>() {
    using T = filemanager::ContentBody;
    return std::tuple{field("content", &T::Content), field("success", &T::Success)};
}
template <>
constexpr auto platform::json::fields<filemanager::FailedBody>() {
    using T = filemanager::FailedBody;
    return std::tuple{field("failed", &T::Failed), field("success", &T::Success)};
}
template <>
constexpr auto platform::json::fields<filemanager::ErrorBody>() {
    return std::tuple{field("error", &filemanager::ErrorBody::Error)};
}
