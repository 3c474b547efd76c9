#include "filemanager/gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_luci.h"
#include "platform/http/recorder.h"
#include "support/eventually.h"

namespace filemanager {
namespace {

using platform::http::Recorder;
using platform::http::Request;
using testing::FakeLuci;

std::string base64(std::string_view in) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

Request request(const std::string& target, const Headers& headers = {}) {
    auto r = Request::make("GET", target);
    EXPECT_TRUE(r) << target;
    for (const auto& [k, v] : headers) r->header().add(k, v);
    return std::move(*r);
}

// A gate in front of a route that only says it was reached.
struct Gated {
    platform::http::Handler gate;
    int reached = 0;
    Recorder ask(Request r) {
        Recorder rec;
        gate(rec, r);
        return rec;
    }
    platform::http::Handler next() {
        return [this](auto& w, auto&) {
            ++reached;
            (void)w.write("route");
        };
    }
};

TEST(BasicAuth, EveryFailureGetsTheSameReply) {
    Gated g;
    g.gate = basicAuth("admin", "pa:ss", g.next());
    const std::pair<const char*, std::string> refused[] = {
        {"no header", ""},
        {"wrong password", "Basic " + base64("admin:pa:sS")},
        {"wrong user", "Basic " + base64("Admin:pa:ss")},
        {"password prefix", "Basic " + base64("admin:pa")},
        {"password longer", "Basic " + base64("admin:pa:ss ")},
        {"empty pair", "Basic " + base64(":")},
        {"no colon", "Basic " + base64("adminpa:ss")},
        {"not base64", "Basic YWRtaW46cGE6c3M"},  // padding missing
        {"other scheme", "Bearer " + base64("admin:pa:ss")},
    };
    for (const auto& [name, auth] : refused) {
        SCOPED_TRACE(name);
        Headers headers;
        if (!auth.empty()) headers.emplace_back("Authorization", auth);
        Recorder rec = g.ask(request("/api/list", headers));
        EXPECT_EQ(rec.status(), 401);
        EXPECT_EQ(rec.body(), "Unauthorized");
        EXPECT_EQ(rec.sentHeader().get("WWW-Authenticate"), R"(Basic realm="Restricted")");
        EXPECT_FALSE(rec.sentHeader().has("Content-Type"));
    }
    EXPECT_EQ(g.reached, 0);

    for (const std::string& auth : {"Basic " + base64("admin:pa:ss"), "basic " + base64("admin:pa:ss")}) {
        Recorder rec = g.ask(request("/", {{"Authorization", auth}}));
        EXPECT_EQ(rec.body(), "route") << auth;
    }
    EXPECT_EQ(g.reached, 2);
}

TEST(BasicAuth, ConstantTimeEqualityAndCredentialParsing) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"", "", true},   {"secret", "secret", true}, {"secret", "secreT", false},
        {"", "x", false}, {"abc", "abcd", false},
    };
    for (const auto& [a, b, want] : cases) EXPECT_EQ(constantTimeEqual(a, b), want) << a << " vs " << b;
    EXPECT_FALSE(constantTimeEqual(std::string_view("a\0", 2), "a"));

    auto creds = parseBasicAuth("Basic " + base64("user:pa:ss\n"));
    ASSERT_TRUE(creds);
    EXPECT_EQ(creds->first, "user");
    EXPECT_EQ(creds->second, "pa:ss\n");
    EXPECT_FALSE(parseBasicAuth("Basic"));
    EXPECT_FALSE(parseBasicAuth("Basic ab=c"));
}

class LuciGate : public ::testing::Test {
protected:
    LuciGate() { g.gate = luciAuthMiddleware(luci.base(), g.next()); }

    Recorder ask(const std::string& target, const std::string& cookie) {
        Headers headers;
        if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
        return g.ask(request(target, headers));
    }
    static void expectJson(const Recorder& rec, int status, const std::string& error) {
        EXPECT_EQ(rec.status(), status);
        EXPECT_EQ(rec.sentHeader().get("Content-Type"), "application/json");
        EXPECT_EQ(rec.body(), R"({"error":")" + error + "\"}\n");
    }

    FakeLuci luci{"good-session"};
    Gated g;
};

TEST_F(LuciGate, AnswersForEachStateOfTheRequestAndSession) {
    struct Case {
        const char* name;
        FakeLuci::Mode mode;
        std::string target;
        std::string cookie;
        int status;  // 0: the route was reached
        std::string error;
        size_t luciAsked;
    };
    const Case cases[] = {
        {"no host", FakeLuci::Mode::confirm, "/api/list", "sysauth_http=good-session", 400, "invalid host", 0},
        {"no cookie", FakeLuci::Mode::confirm, "/api/list?host=r", "other=1", 401, "invalid session", 0},
        {"confirmed", FakeLuci::Mode::confirm, "/api/list?host=r", "sysauth_http=good-session", 0, "", 1},
        // The host names another server: the session is still confirmed by the configured LuCI.
        {"host elsewhere", FakeLuci::Mode::confirm, "/?host=http%3A%2F%2F127.0.0.2%3A1", "sysauth_http=good-session", 0,
         "", 1},
        {"unconfirmed", FakeLuci::Mode::confirm, "/api/list?host=r", "sysauth_http=stale", 401,
         "Invalid or expired session token.", 1},
        {"empty cookie", FakeLuci::Mode::confirm, "/api/list?host=r", "sysauth_http=", 401,
         "Invalid or expired session token.", 1},
        {"nine redirects", FakeLuci::Mode::redirect, "/api/list?host=r", "sysauth_http=good-session", 0, "", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        luci.setMode(c.mode, 9);
        size_t before = luci.seen().size();
        int reached = g.reached;
        Recorder rec = ask(c.target, c.cookie);
        if (c.status == 0) {
            EXPECT_EQ(rec.body(), "route");
            EXPECT_EQ(g.reached, reached + 1);
        } else {
            expectJson(rec, c.status, c.error);
            EXPECT_EQ(g.reached, reached);
        }
        EXPECT_EQ(luci.seen().size() - before, c.luciAsked);
    }
    auto seen = luci.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().method, "POST");
    EXPECT_EQ(seen.front().path, "/cgi-bin/luci");
    EXPECT_EQ(seen.front().cookie, "sysauth_http=good-session");
}

TEST_F(LuciGate, TransportFailuresAndLoopsAreServerErrors) {
    const std::string address = luci.base() + "/cgi-bin/luci";
    luci.setMode(FakeLuci::Mode::hangUp);
    Recorder hungUp = ask("/?host=r", "sysauth_http=good-session");
    EXPECT_EQ(hungUp.status(), 500);
    EXPECT_TRUE(hungUp.body().starts_with(R"({"error":"Session verification failed: Post \")" + address + "\\\": "))
        << hungUp.body();

    luci.setMode(FakeLuci::Mode::loop);
    size_t before = luci.seen().size();
    expectJson(ask("/?host=r", "sysauth_http=good-session"), 500,
               R"(Session verification failed: Post \")" + address + R"(\": stopped after 10 redirects)");
    auto seen = luci.seen();
    ASSERT_EQ(seen.size() - before, 10u);
    EXPECT_EQ(seen[before].method, "POST");
    EXPECT_EQ(seen.back().method, "GET");  // a 302 turns the POST into a GET
    EXPECT_EQ(seen.back().cookie, "sysauth_http=good-session");

    Gated unparsable;
    unparsable.gate = luciAuthMiddleware("luci.lan", unparsable.next());
    expectJson(unparsable.ask(request("/?host=r", {{"Cookie", "sysauth_http=a"}})), 500,
               R"(Session verification failed: parse \"luci.lan/cgi-bin/luci\": unsupported protocol scheme \"\")");
    EXPECT_EQ(unparsable.reached, 0);
}

TEST_F(LuciGate, EveryRequestIsConfirmedAnew) {
    EXPECT_EQ(ask("/?host=r", "sysauth_http=good-session").body(), "route");
    luci.setMode(FakeLuci::Mode::hangUp);
    EXPECT_EQ(ask("/?host=r", "sysauth_http=good-session").status(), 500);
    luci.setMode(FakeLuci::Mode::confirm);
    EXPECT_EQ(ask("/?host=r", "sysauth_http=good-session").body(), "route");
    EXPECT_EQ(luci.seen().size(), 3u);
    EXPECT_EQ(g.reached, 2);
}

TEST_F(LuciGate, TheCookieGoesOnlyToTheSameHost) {
    FakeLuci other("good-session", "127.0.0.2");
    luci.setMode(FakeLuci::Mode::elsewhere, 0, other.base() + "/cgi-bin/luci");
    expectJson(ask("/?host=r", "sysauth_http=good-session"), 401, "Invalid or expired session token.");
    auto seen = other.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].cookie, "");
    EXPECT_EQ(seen[0].method, "GET");
}

TEST_F(LuciGate, ConfirmationsAreBoundedInTimeAndNumberAndEndWithTheirRequest) {
    using namespace std::chrono_literals;
    using testsupport::eventually;
    using testsupport::kEventually;
    luci.setMode(FakeLuci::Mode::silent);
    std::atomic<int> reached{0};
    Handler route = [&reached](auto&, auto&) { ++reached; };
    // Each request also ends by itself after `life`, so the test ends whatever the gate does; a
    // gate that waits that long has no bound of its own.
    auto askThrough = [](const Handler& gate, platform::SteadyClock::duration life) {
        Request r = request("/?host=r", {{"Cookie", "sysauth_http=good-session"}});
        auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), life);
        r.setContext(ctx);
        Recorder rec;
        gate(rec, r);
        cancel();
        return rec;
    };

    // A silent LuCI: six requests at once, two confirmations at a time, each request
    // given 300 ms, its wait for a slot included.
    Handler bounded = luciAuthMiddleware(luci.base(), route, ConfirmLimits{300ms, 2});
    std::vector<Recorder> replies(6);
    auto start = platform::SteadyClock::now();
    {
        std::vector<std::thread> clients;
        for (Recorder& reply : replies) clients.emplace_back([&] { reply = askThrough(bounded, kEventually); });
        for (std::thread& t : clients) t.join();
    }
    EXPECT_LT(platform::SteadyClock::now() - start, kEventually / 2);
    EXPECT_LE(luci.mostActive(), 2);
    const std::string address = luci.base() + "/cgi-bin/luci";
    for (const Recorder& reply : replies) {
        EXPECT_EQ(reply.status(), 500);
        EXPECT_EQ(reply.body(), R"({"error":"Session verification failed: Post \")" + address +
                                    R"(\": context deadline exceeded"})"
                                    "\n");
    }
    EXPECT_TRUE(eventually([&] { return luci.active() == 0; })) << "LuCI still holds the confirmations";

    // A request that ends (its client went away) ends its confirmation with it.
    Handler patient = luciAuthMiddleware(luci.base(), route, ConfirmLimits{2 * kEventually, 2});
    start = platform::SteadyClock::now();
    EXPECT_EQ(askThrough(patient, 200ms).status(), 500);
    EXPECT_LT(platform::SteadyClock::now() - start, kEventually);
    EXPECT_TRUE(eventually([&] { return luci.active() == 0; }));

    // Past the bound, requests wait their turn rather than fail.
    luci.setMode(FakeLuci::Mode::confirm);
    Handler single = luciAuthMiddleware(luci.base(), route, ConfirmLimits{kEventually, 1});
    {
        std::vector<std::thread> clients;
        for (Recorder& reply : replies) clients.emplace_back([&] { reply = askThrough(single, kEventually); });
        for (std::thread& t : clients) t.join();
    }
    EXPECT_EQ(reached, 6);
    for (const Recorder& reply : replies) EXPECT_EQ(reply.status(), 200);
}

}  // namespace
}  // namespace filemanager
