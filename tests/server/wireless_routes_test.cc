// The wireless rows: behind the gate, bound to their operations, and their two reply forms.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/http/recorder.h"
#include "server/router_init.h"
#include "service/wifi/wifi_drivers.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "uci/tree.h"

namespace {

using testsupport::Reply;

// Sends every wireless request through a router made by RouterInit, with and without the session
// header. The wireless config in the fixture tree decides whether a driver fits, so a test calls
// wireless() before it serves anything. The fake executor answers the session lookup and, where a
// test allows it, the remaining commands.
const std::string kSession = "0123456789abcdef0123456789abcdef";

struct Row {
    const char* method;
    const char* path;
    const char* body;
};
// The interface and device names match the sections in WritesAnswerTheirFixedSuccess, so a renamed
// section there needs the same change here.
const Row kRows[] = {
    {"GET", "wireless/list-iface/", ""},
    {"POST", "wireless/enable-iface/", R"({"ifaceName":"wifi2g","enable":true})"},
    {"POST", "wireless/set-device-power/", R"({"device":"mt798111","txpower":50})"},
    {"POST", "wireless/edit-iface/",
     R"({"ifaceName":"wifi2g","encryption":"OPEN","htmode":"20","hwmode":"11b/g/n/ax","network":"lan"})"},
    {"POST", "wireless/setup/",
     R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"a","key":"12345678"},"wifi5g":{"ifaceName":"wifi5g","ssid":"b","key":"12345678"}})"},
};

class WirelessRows : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs once for each test but the flag is static, so the drivers are registered a
        // single time in the process instead of again for every test.
        static std::once_flag registered;
        std::call_once(registered, [] { service::registerWifiDrivers(service::wifiSelector()); });
        router_ = server::RouterInit(s_, check_);
        // Matches the exact ubus words, including the session id inside the JSON argument. The
        // token in the reply is what makes the session count as live.
        fake_.onArgs({"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + kSession + "\"}"},
                     Reply{R"({"values":{"token":"tok"}})"});
    }

    // A null sid leaves out the X-Forwarded-Sid header while the cookie is still sent, so the gate
    // test also shows that the cookie alone does not open a route.
    std::pair<int, std::string> serve(const Row& row, const char* sid) {
        auto r = platform::http::Request::make(row.method, std::string("/cgi-bin/luci/orvane/") + row.path).value();
        if (sid) r.header().set("X-Forwarded-Sid", sid);
        r.header().add("Cookie", "sysauth=" + kSession);
        r.setBody(std::make_shared<platform::io::StringReader>(row.body));
        platform::http::Recorder w;
        router_.serve(w, r);
        return {w.status(), w.body()};
    }

    void wireless(const char* text) {
        fx_.write("/etc/config/wireless", text);
        (void)uci::LoadConfig("wireless", true);
    }

    testsupport::FixtureTree fx_;
    testsupport::FakeExecutor fake_;
    service::ServiceBackend s_;
    // Declared before router_, as is s_, so both outlive the router that is built from them.
    server::SessionCheck check_;
    platform::http::Router router_;
};

TEST_F(WirelessRows, EveryRowIsGatedAndAnswersThatNoDriverFits) {
    wireless("config wifi-device 'radio0'\n\toption type 'mac80211'\n");
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.path);
        // The gate answers first: without the header the code is -1001, although the config would
        // lead to -10001.
        EXPECT_EQ(serve(row, nullptr), std::make_pair(200, std::string("{\"success\":-1001}\n")));
        EXPECT_EQ(
            serve(row, kSession.c_str()),
            std::make_pair(200, std::string(R"({"error":"wireless not compatible","scope":"wireless","success":-10001})"
                                            "\n")));
    }
    // Word 3 of "ubus -S call session get" is "session". A shorter command makes at() throw, which
    // fails the test as well.
    for (const auto& c : fake_.calls()) EXPECT_EQ(c.argv.at(3), "session") << "only the session was looked up";
}

TEST_F(WirelessRows, WritesAnswerTheirFixedSuccess) {
    wireless(
        "config wifi-device 'mt798111'\n\toption type 'mtk'\n\toption band '2g'\n"
        "config wifi-device 'mt798112'\n\toption band '5g'\n"
        "config wifi-iface 'wifi2g'\n\toption device 'mt798111'\n"
        "config wifi-iface 'wifi5g'\n\toption device 'mt798112'\n");
    // Registered after SetUp's session answer, which is tried first and so still supplies the
    // token.
    fake_.on([](const auto&) { return true; }, Reply{});
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.path);
        auto [status, body] = serve(row, kSession.c_str());
        EXPECT_EQ(status, 200);
        // Comparing with a std::string compares the text; two plain char pointers would compare
        // addresses. The GET reply is checked by its beginning, where the 5g interface comes first
        // although the config lists it second.
        if (row.method == std::string("POST"))
            EXPECT_EQ(body, "{\"success\":0}\n");
        else
            EXPECT_TRUE(body.starts_with(R"({"result":{"ifaces":[{"band":"5g")")) << body;
    }
    // The setup path has a POST row alone, so a GET is refused by method even with a live session.
    EXPECT_EQ(serve({"GET", "wireless/setup/", ""}, kSession.c_str()).first, 405);
}

}  // namespace
