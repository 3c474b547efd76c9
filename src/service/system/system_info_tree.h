// The answer of `ubus call system info`, read by key as Go reads a decoded map.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/json/record.h"

namespace service {

platform::Result<platform::json::Value> systemInfo(const platform::Context& ctx);

// The number at `key` of `object` (`where` names the object in the error), truncated to an
// integer. A missing key, or a value that is not a number, is the error.
platform::Result<int64_t> infoInteger(const platform::json::Value& object, std::string_view key,
                                      std::string_view where);

}  // namespace service
