// What the route-table tests share: the table on a service object, a session store that
// knows kLive, requests served as LuCI forwards them, and the commands the operations ran.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "lib/logger/default_logger.h"
#include "platform/http/recorder.h"
#include "server/router_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace servertest {

inline const std::string kLive = "0123456789abcdef0123456789abcdef";
inline const std::string kPrefix = "/cgi-bin/luci/orvane/";

// A registration of a table test, and what shows that the request reached its operation: a
// text of the reply and a text of a command it ran.
struct Route {
    const char* method;
    const char* path;
    const char* body;
    const char* reply;
    const char* ran;
};

// How a route's reply text must stand in the reply.
enum class ReplyIs { Within, Whole, Start };

// What the router itself answers for a method and path: a redirect, 405 or 404.
struct Around {
    const char* method;
    const char* path;
    int status;
    std::string allow, location;
    std::optional<std::string> body = std::nullopt;  // checked when given
};

struct Seen {
    int status;
    std::string allow;
    std::string location;
    std::string body;
};

class RouteTable : public ::testing::Test {
protected:
    // Builds the table; a test sets up the service object's parts first.
    void build() {
        s_.st = service::NewWanStats(logger::Default());
        router_ = server::RouterInit(s_, check_);
        // The session store knows kLive; the reply to it doubles as the caller's token.
        fake_.onArgs({"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + kLive + "\"}"},
                     {R"({"values":{"token":"tok"}})"});
    }

    // `sid` null: no X-Forwarded-Sid header. `cookie_`, when set, goes along.
    Seen serve(const std::string& method, const std::string& path, const std::string& body = "",
               const char* sid = nullptr) {
        auto r = platform::http::Request::make(method, kPrefix + path).value();
        if (sid) r.header().set("X-Forwarded-Sid", sid);
        if (!cookie_.empty()) r.header().add("Cookie", cookie_);
        r.setBody(std::make_shared<platform::io::StringReader>(body));
        platform::http::Recorder w;
        router_.serve(w, r);
        return {w.status(), w.sentHeader().get("Allow"), w.sentHeader().get("Location"), w.body()};
    }

    // The commands run since the `from`th, one line each: the arguments, then any standard input.
    std::string commands(size_t from = 0) const {
        std::string out;
        auto calls = fake_.calls();
        for (size_t i = from; i < calls.size(); ++i) {
            for (const auto& a : calls[i].argv) out += a + " ";
            out += calls[i].input + "\n";
        }
        return out;
    }

    // Without a session every route answers -1001 and runs nothing.
    void expectEveryRouteGated(std::span<const Route> routes) {
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(route.method) + " " + route.path);
            auto seen = serve(route.method, route.path, route.body);
            EXPECT_EQ(seen.status, 200);
            EXPECT_EQ(seen.body, "{\"success\":-1001}\n");
        }
        EXPECT_EQ(commands(), "") << "no operation ran, and no session was looked up without an id";
    }

    // With a session every route answers its reply and runs its command.
    void expectEveryRouteReaches(std::span<const Route> routes, ReplyIs match) {
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(route.method) + " " + route.path);
            size_t before = fake_.calls().size();
            auto seen = serve(route.method, route.path, route.body, kLive.c_str());
            EXPECT_EQ(seen.status, 200);
            EXPECT_NE(seen.body, "{\"success\":-1001}\n");
            switch (match) {
                case ReplyIs::Within:
                    EXPECT_NE(seen.body.find(route.reply), std::string::npos) << seen.body;
                    break;
                case ReplyIs::Whole:
                    EXPECT_EQ(seen.body, std::string(route.reply) + "\n");
                    break;
                case ReplyIs::Start:
                    EXPECT_EQ(seen.body.find(route.reply), 0u) << seen.body;
                    break;
            }
            EXPECT_NE(commands(before).find(route.ran), std::string::npos) << commands(before);
        }
    }

    // The router's own answers around the rows; none of them reaches the gate or an operation.
    void expectAnswersAround(std::span<const Around> cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.method) + " " + c.path);
            auto seen = serve(c.method, c.path);
            EXPECT_EQ(seen.status, c.status);
            EXPECT_EQ(seen.allow, c.allow);
            EXPECT_EQ(seen.location, c.location);
            if (c.body) {
                EXPECT_EQ(seen.body, *c.body);
            }
        }
        EXPECT_EQ(commands(), "");
    }

    testsupport::FixtureTree fx_;
    testsupport::FakeExecutor fake_;
    service::ServiceBackend s_;
    server::SessionCheck check_;
    platform::http::Router router_;
    std::string cookie_;
};

}  // namespace servertest
