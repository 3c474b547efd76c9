/*
 * Fetches the ubus system information and reads whole numbers from it by key, whichever numeric
 * type the JSON value holds.
 */
#include "service/system/system_info_tree.h"

#include <fmt/format.h>

#include <cmath>

#include "service/core/ubus.h"

namespace service {

platform::Result<platform::json::Value> systemInfo(const platform::Context& ctx) {
    return UbusCall(ctx, "system", "info");
}

platform::Result<int64_t> infoInteger(const platform::json::Value& object, std::string_view key,
                                      std::string_view where) {
    const auto* fields = object.if_object();
    // A value that is not an object is treated like one without the key. With `where` "memory."
    // and key "total" the error names memory.total.
    const auto* value = fields ? fields->if_contains(key) : nullptr;
    if (!value) return platform::fail(platform::errorf("system info: {}{} is missing", where, key));
    if (value->is_int64()) return value->get_int64();
    if (value->is_uint64()) return static_cast<int64_t>(value->get_uint64());
    // Beyond the range of int64 the conversion would be undefined; no count is that large.
    if (value->is_double() && std::abs(value->get_double()) < 9.2e18) return static_cast<int64_t>(value->get_double());
    // A double too large for int64 also ends here, with the same text.
    return platform::fail(platform::errorf("system info: {}{} is not a number", where, key));
}

}  // namespace service
