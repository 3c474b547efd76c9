// Sharing writes address users and shares by their index among the sections of their
// kind, counted just before the write: two at once would count alike and write into the
// same section. So they take turns, process-wide; a request waits for its turn only as
// long as its context lasts, and no lock is held while a write runs its commands.
#pragma once

#include <string>
#include <type_traits>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/reader.h"
#include "platform/slots.h"
#include "service/core/request_body.h"
#include "uci/tree.h"

namespace service {

// The one turn of the process.
platform::Slots& shareWriteTurn();

// Runs `write` in its turn; the context's end while waiting is the error.
template <class Write>
auto inShareWriteTurn(const platform::Context& ctx, Write&& write) -> std::invoke_result_t<Write> {
    if (!shareWriteTurn().acquire(ctx)) {
        if constexpr (std::is_same_v<std::invoke_result_t<Write>, platform::Error>)
            return ctx.err();
        else
            return platform::fail(ctx.err());
    }
    platform::SlotHold hold(shareWriteTurn());
    return write();
}

// A write of the share manager: the body is read first (a slow client holds no turn); then,
// in the turn, `package` is reloaded from disk (its failure is the error), the body decoded
// into a `Request` and `write` given it.
template <class Request, class Write>
platform::Error shareWrite(const platform::Context& ctx, platform::io::Reader& body, const char* package,
                           Write&& write) {
    std::string text;
    if (platform::Error e = readAll(body, text)) return e;
    return inShareWriteTurn(ctx, [&]() -> platform::Error {
        if (platform::Error e = uci::LoadConfig(package, true)) return e;
        Request req;
        if (platform::Error e = platform::json::unmarshal(text, req)) return e;
        return write(req);
    });
}

}  // namespace service
