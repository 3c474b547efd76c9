/*
 * Checks that a handler wrapped by the login gate runs only for a session the store confirms, and
 * what the client receives otherwise. Requests carry the session id in the X-Forwarded-Sid header;
 * the gate hands it to a SessionCheck, which asks ubus through a fake executor that must be given
 * its answers first. A refused request gets status 200 with code -1001, and an error or exception
 * from the handler becomes a -1000 envelope if nothing has been written yet. The last test drives
 * SessionCheck directly with a hand-moved clock and counts the store calls to measure how long
 * answers are kept.
 */
#include "server/login_gate.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/http/recorder.h"
#include "server/envelope.h"
#include "server/reply.h"
#include "support/fake_executor.h"

namespace {

using namespace std::chrono_literals;
using platform::Error;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

// 32 hexadecimal digits in both cases, so the gate has to accept capital letters as well.
const std::string kLiveSession = "0123456789abcdef0123456789ABCDEF";
const std::string kGone = "ffffffffffffffffffffffffffffffff";

// The exact argument list the check must run. The id is pasted into the JSON without escaping,
// which works because only plain hexadecimal ids are passed in here.
std::vector<std::string> sessionGet(const std::string& sid) {
    return {"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + sid + "\"}"};
}

// The session store as rpcd answers: live ids hold a token, unknown ones are "Not found".
void sessionStore(testsupport::FakeExecutor& fake) {
    fake.onArgs(sessionGet(kLiveSession), {R"({"values":{"token":"5a1e","username":"root"}})"});
    fake.onArgs(sessionGet(kGone), {"", "Command failed: Not found\n", 4});
}

struct GateReply {
    int status;
    std::string body;
};

// A null sid leaves the header out, while an empty string sends it with no value; both are
// separate cases below. The handler is called directly with empty path parameters, so no router is
// involved.
GateReply ask(const platform::http::Handle& handle, const char* sid) {
    auto r = Request::make("GET", "/cgi-bin/luci/orvane/system/version/").value();
    if (sid) r.header().set("X-Forwarded-Sid", sid);
    platform::http::Recorder w;
    handle(w, r, Params());
    return {w.status(), w.body()};
}

// The returned handler keeps a reference to runs, so the counter must outlive it. The empty Error
// it returns means success, and the gate adds nothing to the reply.
server::backendFunc answering(int& runs) {
    return [&runs](const platform::Context&, ResponseWriter& w, Request&, const Params&) {
        ++runs;
        server::RespJson(200, server::JSONResponse{.Scope = "ok"}, w);
        return Error();
    };
}

TEST(WrapNeedLogin, OnlyAConfirmedSessionReachesTheHandler) {
    struct Case {
        const char* name;
        const char* sid;  // nullptr: no header
        bool admitted;
    };
    // The last two ids are 32 characters long, so their length is right and only the character
    // check can refuse them: one ends in "g", the other holds a quote.
    const Case cases[] = {
        {"no header", nullptr, false},
        {"empty", "", false},
        {"unknown to the store", kGone.c_str(), false},
        {"live", kLiveSession.c_str(), true},
        // Refused before the store is asked: the fake fails the test on any other call.
        {"anonymous default session", "00000000000000000000000000000000", false},
        {"too short", "0123456789abcdef", false},
        {"not hexadecimal", "0123456789abcdef0123456789abcdeg", false},
        {"quote inside", "0123456789abcdef0123456789abc\"ef", false},
    };
    testsupport::FakeExecutor fake;
    sessionStore(fake);
    server::SessionCheck check;
    int runs = 0;
    // One gate and one check serve all cases, so an earlier answer must not leak into a later one.
    auto gate = server::wrapNeedLogin(check, answering(runs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int before = runs;
        auto reply = ask(gate, c.sid);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.admitted ? "{\"scope\":\"ok\"}\n" : "{\"success\":-1001}\n");
        // The body alone could look right even if the handler had run, so the counter is compared
        // as well: exactly one run when admitted, none when refused.
        EXPECT_EQ(runs - before, c.admitted ? 1 : 0);
    }
}

TEST(WrapNeedLogin, AnAnswerWithoutATokenIsNoLogin) {
    // Only a non-empty string token counts as a login. The list covers an absent, empty and
    // numeric token, values of the wrong type, a bare array and text that is not JSON, all from a
    // command that succeeded.
    const char* answers[] = {
        R"({"values":{}})", R"({"values":{"token":""}})", R"({"values":{"token":5}})", R"({"values":[]})", "[]",
        "not json"};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        // The fake and the check are made anew for each answer, because the same id is used
        // throughout and a remembered result would hide the next answer.
        testsupport::FakeExecutor fake;
        fake.onArgs(sessionGet(kLiveSession), {answer});
        server::SessionCheck check;
        EXPECT_FALSE(check.live(platform::Context::background(), kLiveSession));
    }
}

TEST(WrapNeedLogin, OperationErrorsAndExceptionsBecomeTheEnvelope) {
    testsupport::FakeExecutor fake;
    sessionStore(fake);
    server::SessionCheck check;
    struct Case {
        const char* name;
        server::backendFunc handler;
        const char* body;
    };
    const Case cases[] = {
        {"returned error", [](auto&, auto&, auto&, auto&) { return Error("disk <busy>"); },
         R"({"error":"disk \u003cbusy\u003e","success":-1000})"},
        {"exception before any reply",
         [](auto&, auto&, auto&, auto&) -> Error { throw std::runtime_error("bad state"); },
         R"({"error":"bad state","success":-1000})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = ask(server::wrapNeedLogin(check, c.handler), kLiveSession.c_str());
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, std::string(c.body) + "\n");
    }
    // Half a reply cannot be mended: the server ends that connection.
    auto halfway = server::wrapNeedLogin(check, [](auto&, ResponseWriter& w, auto&, auto&) -> Error {
        (void)w.write("{");
        // One byte is already with the client, so an envelope added now would give broken JSON.
        // The exception must pass through the gate unchanged.
        throw std::runtime_error("late");
    });
    EXPECT_THROW(ask(halfway, kLiveSession.c_str()), std::runtime_error);
}

TEST(SessionCheck, ConfirmationsAreTrustedForTheCacheTimeOnly) {
    testsupport::FakeExecutor fake;
    sessionStore(fake);
    auto now = std::chrono::steady_clock::time_point{};
    // Holds now by reference, so adding to now moves the time the check sees without any waiting.
    auto clock = [&now] { return now; };
    auto asked = [&fake] { return fake.calls().size(); };
    const auto ctx = platform::Context::background();

    server::SessionCheck cached(2000ms, clock);
    EXPECT_TRUE(cached.live(ctx, kLiveSession));
    now += 1999ms;
    EXPECT_TRUE(cached.live(ctx, kLiveSession));
    EXPECT_EQ(asked(), 1u);
    // The age is now exactly 2000 ms and the store is asked again: a confirmation holds for less
    // than the cache time, not up to and including it.
    now += 1ms;
    EXPECT_TRUE(cached.live(ctx, kLiveSession));
    EXPECT_EQ(asked(), 2u);
    // A refusal is remembered for a short while only.
    EXPECT_FALSE(cached.live(ctx, kGone));
    EXPECT_FALSE(cached.live(ctx, kGone));
    EXPECT_EQ(asked(), 3u);
    // Here too the entry has run out at exactly its limit, which brings the count from 3 to 4.
    now += server::SessionCheck::kGoneFor;
    EXPECT_FALSE(cached.live(ctx, kGone));
    EXPECT_EQ(asked(), 4u);

    // With a cache time of zero nothing is reused, so the two questions add two calls, from 4 to
    // 6.
    server::SessionCheck uncached(0ms, clock);
    EXPECT_TRUE(uncached.live(ctx, kLiveSession));
    EXPECT_TRUE(uncached.live(ctx, kLiveSession));
    EXPECT_EQ(asked(), 6u);
}

}  // namespace
