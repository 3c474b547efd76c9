/*
 * Reports total and available memory from the `memory` object of the ubus system information. All
 * figures stay in bytes until the reply is built, so the percentage is worked out from exact
 * counts and not from the shortened megabyte texts.
 */
#include "service/system/system_memory.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "service/system/system_info_tree.h"

namespace service {
namespace {

constexpr const char* kWhere = "memory.";

// The division drops the remainder: 536870912 bytes give "512MB", one byte less gives "511MB".
std::string megabytes(int64_t bytes) { return fmt::format("{}MB", bytes / 1048576); }

platform::Result<int64_t> availableBytes(const platform::json::Value& memory) {
    const auto* fields = memory.if_object();
    // Tests for the key and not for a successful read, so an "available" that is present but not a
    // number is an error and is not replaced by the sum.
    if (fields && fields->contains("available")) return infoInteger(memory, "available", kWhere);
    int64_t sum = 0;
    for (const char* key : {"free", "buffered", "cached"}) {
        auto part = infoInteger(memory, key, kWhere);
        // One part that cannot be read fails the whole sum; counting it as 0 would understate the
        // memory.
        if (!part) return part;
        sum += *part;
    }
    return sum;
}

}  // namespace

platform::Result<models::SystemMemeryStatusResponse> SystemMemeryStatus(const platform::Context& ctx) {
    auto info = systemInfo(ctx);
    if (!info) return platform::fail(info.error());
    const auto* fields = info->if_object();
    const auto* memory = fields ? fields->if_contains("memory") : nullptr;
    if (!memory) return platform::fail("system info: memory is missing");
    auto total = infoInteger(*memory, "total", kWhere);
    if (!total) return platform::fail(total.error());
    auto available = availableBytes(*memory);
    if (!available) return platform::fail(available.error());
    int64_t percentage = 0;
    // Rounds to the nearest whole number: 300 of 512 is 58.59 and gives 59. The test for 0 keeps
    // infinity or NaN out of llround, which has no defined result for them.
    if (*total != 0) percentage = std::llround(100.0 * static_cast<double>(*available) / static_cast<double>(*total));
    return models::SystemMemeryStatusResponse{.Result = models::SystemMemeryStatusResponseResult{
                                                  .Available = megabytes(*available),
                                                  .AvailablePercentage = percentage,
                                                  .Total = megabytes(*total),
                                              }};
}

}  // namespace service
