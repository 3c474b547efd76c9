// What the route-table tests share: the table on a service object, a session store that
// knows kLive, requests served as LuCI forwards them, and the commands the operations ran.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/logger/default_logger.h"
#include "platform/http/recorder.h"
#include "server/router_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace servertest {

inline const std::string kLive = "0123456789abcdef0123456789abcdef";
inline const std::string kPrefix = "/cgi-bin/luci/orvane/";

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

    testsupport::FixtureTree fx_;
    testsupport::FakeExecutor fake_;
    service::ServiceBackend s_;
    server::SessionCheck check_;
    platform::http::Router router_;
    std::string cookie_;
};

}  // namespace servertest
