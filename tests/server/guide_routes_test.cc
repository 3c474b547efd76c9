// The setup guide's network routes: behind the gate, bound to their operations, and
// writing the replies that are not plain records byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include "guide_network_rows.h"
#include "lib/logger/default_logger.h"
#include "route_table_fixture.h"
#include "server/router_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using testsupport::Reply;

using servertest::kLive;
using servertest::ReplyIs;

// Adds the guide's own system files to the shared route-table fixture. The rows live in
// guidetable::kGuideNetworkRows, so the gate test and the reach test walk the same table.
class GuideRoutes : public servertest::RouteTable {
protected:
    void SetUp() override {
        build();
        guidetable::writeNetworkFixture(fx_);
    }
};

TEST_F(GuideRoutes, EveryRouteIsGated) { expectEveryRouteGated(guidetable::kGuideNetworkRows); }

TEST_F(GuideRoutes, EveryRouteReachesItsOperation) {
    fake_.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{R"({"interface":[]})"});
    // This rule matches every command, so it comes after the interface dump, which must keep its
    // own answer. Any other command succeeds with no output.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{});
    expectEveryRouteReaches(guidetable::kGuideNetworkRows, ReplyIs::Whole);
}

TEST_F(GuideRoutes, ErrorsAndMethods) {
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
        // allow is empty where the reply is expected to carry no Allow header value, as for both
        // 200 cases.
        std::string allow, reply;
    };
    // An operation's failure still travels as status 200 with the error in the JSON body. Only a
    // wrong method gives a real error status, and its Allow list names the path's methods in
    // alphabetical order together with OPTIONS.
    const Case cases[] = {
        {"POST", "guide/lan/", R"({"lanIp":"192.168.7.1"})", 200, "",
         R"({"error":"missing params","success":-1000})"
         "\n"},
        {"POST", "guide/pppoe/", "[", 200, "",
         R"({"error":"unexpected end of JSON input","success":-1000})"
         "\n"},
        {"PUT", "guide/lan/", "", 405, "GET, OPTIONS, POST", "Method Not Allowed\n"},
        {"GET", "guide/gateway-router/", "", 405, "OPTIONS, POST", "Method Not Allowed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto seen = serve(c.method, c.path, c.body, kLive.c_str());
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.allow, c.allow);
        EXPECT_EQ(seen.body, c.reply);
    }
    // Checked once after the loop, so it covers all cases: neither the incomplete LAN settings nor
    // the cut-off PPPoE body may get as far as a uci command.
    EXPECT_EQ(commands().find("uci"), std::string::npos) << commands();
}

}  // namespace
