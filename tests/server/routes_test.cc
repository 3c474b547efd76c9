// What a client sees from the route tables: the gate, redirects, OPTIONS, 405 and 404.
#include <gtest/gtest.h>

#include "platform/http/recorder.h"
#include "server/envelope.h"
#include "server/login_gate.h"
#include "server/reply.h"
#include "server/router_init.h"
#include "support/fake_executor.h"

namespace {

using platform::Error;

// A constant reading, so the admitted reply can be compared in full: 47 here must come back as
// "temperature":47.
struct Fixed : service::thermalZoneGetter {
    platform::Result<int64_t> getCpuTemperature(const platform::Context&) const override { return 47; }
};

// The scripted store answer matches on the full argument list, which contains this id, so a
// request must carry exactly this value to be admitted.
const std::string kSessionId = "0123456789abcdef0123456789abcdef";

struct Seen {
    int status;
    std::string allow;
    std::string location;
    std::string contentType;
    std::string body;
};

// Runs one request through the router in memory. A null `sid` leaves the header out, which is how
// a caller without a session looks to the gate. The result holds its own strings, so it stays
// valid after the recorder is gone.
Seen serve(const platform::http::Router& router, const std::string& method, const std::string& target,
           const char* sid = nullptr) {
    auto r = platform::http::Request::make(method, target).value();
    if (sid) r.header().set("X-Forwarded-Sid", sid);
    platform::http::Recorder w;
    router.serve(w, r);
    const auto& h = w.sentHeader();
    return {w.status(), h.get("Allow"), h.get("Location"), h.get("Content-Type"), w.body()};
}

TEST(RouterInit, TemperatureRouteBehindTheGate) {
    testsupport::FakeExecutor fake;
    fake.onArgs({"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + kSessionId + "\"}"},
                {R"({"values":{"token":"t"}})"});
    service::ServiceBackend s;
    // The reading source is put in place before the routes are built. The service object and the
    // check are declared ahead of the router and so outlive it.
    s.thermalZone = std::make_unique<Fixed>();
    server::SessionCheck check;
    auto router = server::RouterInit(s, check);
    const std::string path = "/cgi-bin/luci/orvane/system/cpu/temperature/";

    auto refused = serve(router, "GET", path);
    // A refusal is still HTTP 200; only the -1001 in the body tells it from a success.
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.contentType, "application/json");
    EXPECT_EQ(refused.body, "{\"success\":-1001}\n");

    auto admitted = serve(router, "GET", path, kSessionId.c_str());
    EXPECT_EQ(admitted.body, "{\"result\":{\"temperature\":47}}\n");
}

// A table of gated routes like the ones the route groups register: the frame's answers to
// everything that is not exactly a route, none of which reaches the gate.
TEST(Router, AnswersOutsideTheRoutes) {
    testsupport::FakeExecutor fake;  // no rule: asking the session store fails the test
    server::SessionCheck check;
    int runs = 0;
    auto op = [&runs](const platform::Context&, platform::http::ResponseWriter& w, platform::http::Request&,
                      const platform::http::Params&) {
        ++runs;
        server::RespJson(200, server::JSONResponse{}, w);
        return Error();
    };
    // Two routes end in a slash and one does not, so the table can ask for a redirect in either
    // direction.
    platform::http::Router router;
    router.handle("GET", "/api/system/version/", server::wrapNeedLogin(check, op));
    router.handle("POST", "/api/system/reboot/", server::wrapNeedLogin(check, op));
    router.handle("POST", "/api/guide/pppoe", server::wrapNeedLogin(check, op));

    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* allow;
        const char* location;
        // Null skips the body check, while "" demands an empty body.
        const char* body;
    };
    // A GET with the slash wrong gets 301 and keeps its query; a POST gets 307, which obliges the
    // client to repeat the method and body. Letter case and doubled slashes are corrected the same
    // way. HEAD is not served by a GET route, and Allow lists OPTIONS next to the registered
    // method.
    const Case cases[] = {
        {"OPTIONS", "/api/system/version/", 200, "GET, OPTIONS", "", ""},
        {"OPTIONS", "/api/system/reboot/", 200, "OPTIONS, POST", "", ""},
        {"GET", "/api/system/reboot/", 405, "OPTIONS, POST", "", "Method Not Allowed\n"},
        {"HEAD", "/api/system/version/", 405, "GET, OPTIONS", "", nullptr},
        {"GET", "/api/system/version", 301, "", "/api/system/version/", nullptr},
        {"GET", "/api/system/version?x=1", 301, "", "/api/system/version/?x=1", nullptr},
        {"POST", "/api/system/reboot", 307, "", "/api/system/reboot/", ""},
        {"POST", "/api/guide/pppoe/", 307, "", "/api/guide/pppoe", ""},
        {"GET", "/API/System//version/", 301, "", "/api/system/version/", nullptr},
        {"GET", "/api/nothing/", 404, "", "", "404 page not found\n"},
        {"PUT", "/api/system/version/", 405, "GET, OPTIONS", "", "Method Not Allowed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        auto seen = serve(router, c.method, c.target);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.allow, c.allow);
        EXPECT_EQ(seen.location, c.location);
        // For the OPTIONS rows, which expect status 200 just as a refusal would have, the empty
        // body is what tells the router's own answer from the gate's -1001 reply.
        if (c.body) {
            EXPECT_EQ(seen.body, c.body);
        }
    }
    EXPECT_EQ(runs, 0);
}

}  // namespace
