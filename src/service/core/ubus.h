// One call of a ubus method through the `ubus` command, its answer decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/json/json.h"

namespace service {

// A message is a record or a free-form value, never ready-made text, so that
// every value in it reaches ubus as properly escaped JSON.
template <class M>
concept UbusMessage = platform::json::Record<M> || std::same_as<M, platform::json::Value>;

namespace detail {
// Runs `ubus -S call OBJECT METHOD [MESSAGE]` under the caller's context; its output.
platform::Result<std::string> ubusAnswer(const platform::Context& ctx, std::string_view object, std::string_view method,
                                         const std::optional<std::string>& message);

template <UbusMessage M>
platform::Result<std::string> ubusAnswer(const platform::Context& ctx, std::string_view object, std::string_view method,
                                         const M& message) {
    auto text = platform::json::marshal(message);
    if (!text) return platform::fail(text.error());
    return ubusAnswer(ctx, object, method, std::optional<std::string>(std::move(*text)));
}

platform::Result<platform::json::Value> tree(const platform::Result<std::string>& answer);

template <class T>
platform::Error into(const platform::Result<std::string>& answer, T& record) {
    if (!answer) return answer.error();
    return platform::json::unmarshal(*answer, record);
}
}  // namespace detail

// The answer as a free-form tree (read by key, and as text, number, bool, list or map).
inline platform::Result<platform::json::Value> UbusCall(const platform::Context& ctx, std::string_view object,
                                                        std::string_view method) {
    return detail::tree(detail::ubusAnswer(ctx, object, method, std::nullopt));
}

template <UbusMessage M>
platform::Result<platform::json::Value> UbusCall(const platform::Context& ctx, std::string_view object,
                                                 std::string_view method, const M& message) {
    return detail::tree(detail::ubusAnswer(ctx, object, method, message));
}

// The answer decoded into `record`; the process or decoding error.
template <class T>
platform::Error UbusCallWithObject(const platform::Context& ctx, std::string_view object, std::string_view method,
                                   T& record) {
    return detail::into(detail::ubusAnswer(ctx, object, method, std::nullopt), record);
}

template <UbusMessage M, class T>
platform::Error UbusCallWithObject(const platform::Context& ctx, std::string_view object, std::string_view method,
                                   const M& message, T& record) {
    return detail::into(detail::ubusAnswer(ctx, object, method, message), record);
}

}  // namespace service
