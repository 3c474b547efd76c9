/*
 * Checks the exact bytes the reply writers put out, using an in-memory recorder in place of a
 * connection. One table feeds errors, with and without a scoped error inside, through RespError;
 * the other runs small closures that call RespErrorString or RespJson. Both loops take a fresh
 * recorder per row, so no header or body carries over.
 */
#include "server/reply.h"

#include <gtest/gtest.h>

#include "lib/scope_error/scope_err.h"
#include "platform/http/recorder.h"
#include "server/envelope.h"

namespace {

using platform::Error;

TEST(RespError, CodeAndScopeComeFromTheScopedErrorInTheChain) {
    auto scoped = [](const char* text, int64_t code, const char* scope) {
        return Error(std::make_shared<scope_error::ScopeErr>(Error(text), code, scope));
    };
    struct Case {
        const char* name;
        Error error;
        const char* body;
    };
    // A plain error gets no scope at all, while an empty scope becomes "common". A code of 0
    // counts as no code: it turns into -1000, as for a plain error, yet the scope "guide" stays.
    const Case cases[] = {
        {"plain error", Error("boom"), R"({"error":"boom","success":-1000})"},
        {"scoped", scoped("no radio", -10001, "wireless"),
         R"({"error":"no radio","scope":"wireless","success":-10001})"},
        {"empty scope", scoped("x", -20, ""), R"({"error":"x","scope":"common","success":-20})"},
        {"code 0", scoped("y", 0, "guide"), R"({"error":"y","scope":"guide","success":-1000})"},
        {"wrapped: the whole text, the inner code",
         Error::wrap("select failed: no radio", scoped("no radio", -10001, "wireless")),
         R"({"error":"select failed: no radio","scope":"wireless","success":-10001})"},
        {"html characters escaped", Error("<b>&</b>"),
         R"({"error":"\u003cb\u003e\u0026\u003c/b\u003e","success":-1000})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::http::Recorder w;
        // Set beforehand so that comparing the whole list of values below proves the header was
        // replaced, not joined by a second one.
        w.header().set("Content-Type", "text/plain");
        server::RespError(c.error, w);
        EXPECT_EQ(w.status(), 200);
        EXPECT_EQ(w.sentHeader().values("Content-Type"), std::vector<std::string>{"application/json"});
        EXPECT_EQ(w.body(), std::string(c.body) + "\n");
    }
}

TEST(RespJson, EnvelopesAndStatus) {
    struct Case {
        const char* name;
        std::function<void(platform::http::ResponseWriter&)> write;
        int status;
        const char* body;
    };
    // A status argument of 0 goes out as 200, while 201 is sent as given. An unset success is null
    // in SDKNormalResponse but left out of JSONResponse, so an empty one is just {}.
    const Case cases[] = {
        {"gate refusal", [](auto& w) { server::RespErrorString(server::kCodeNeedLogin, "", "", w); }, 200,
         R"({"success":-1001})"},
        {"no code: null success", [](auto& w) { server::RespJson(0, server::SDKNormalResponse{.Detail = "d"}, w); },
         200, R"({"detail":"d","success":null})"},
        {"empty bare envelope", [](auto& w) { server::RespJson(200, server::JSONResponse{}, w); }, 200, "{}"},
        {"bare envelope", [](auto& w) { server::RespJson(201, server::JSONResponse{.Scope = "s", .Success = 3}, w); },
         201, R"({"scope":"s","success":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::http::Recorder w;
        c.write(w);
        EXPECT_EQ(w.status(), c.status);
        EXPECT_EQ(w.sentHeader().get("Content-Type"), "application/json");
        EXPECT_EQ(w.body(), std::string(c.body) + "\n");
    }
}

}  // namespace
