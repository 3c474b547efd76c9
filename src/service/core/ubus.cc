/*
 * Runs one `ubus call` and hands back its raw output or that output as a JSON tree, with a failed
 * run or decode returned as the error.
 */
#include "service/core/ubus.h"

#include "platform/exec/exec.h"

namespace service::detail {

platform::Result<std::string> ubusAnswer(const platform::Context& ctx, std::string_view object, std::string_view method,
                                         const std::optional<std::string>& message) {
    // Started directly: the message is one argument whatever it holds.
    std::vector<std::string> argv{"ubus", "-S", "call", std::string(object), std::string(method)};
    // Without a message the argument is left out, not passed as an empty string.
    if (message) argv.push_back(*message);
    auto r = platform::exec::run(ctx, platform::exec::Command::args(std::move(argv)));
    if (r.error) return platform::fail(r.error);
    return std::move(r.out);
}

platform::Result<platform::json::Value> tree(const platform::Result<std::string>& answer) {
    platform::json::Value v;
    // A failed `answer` comes back from `into` as its own error before any decoding.
    if (platform::Error e = into(answer, v)) return platform::fail(e);
    return v;
}

}  // namespace service::detail
