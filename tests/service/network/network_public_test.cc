/*
 * Covers two operations: one reports the router's address if it is public, the other starts the
 * mirrowa service on demand. The first decodes a request body and reads the ubus dump, so its
 * cases vary both. The second asks pgrep first and runs a start script only if nothing was found.
 */
#include "service/network/network_public.h"

#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/op_reply.h"
#include "support/ubus_calls.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::Reply;

using testsupport::kInterfaceDump;

using testsupport::reply;

// Builds a dump in which each non-empty address brings its interface and that family's default
// route. An empty one omits both, so dump("", v6) is a router without an IPv4 default route.
std::string dump(std::string_view v4, std::string_view v6) {
    std::string out = R"({"interface":[)";
    if (!v4.empty())
        out += fmt::format(R"({{"interface":"wan","ipv4-address":[{{"address":"{}","mask":24}}],
            "route":[{{"target":"0.0.0.0","mask":0,"nexthop":"192.0.2.1"}}]}})",
                           v4);
    // The separating comma is needed only if the wan entry was written before this one.
    if (!v6.empty())
        out += fmt::format(R"({}{{"interface":"wan6","ipv6-address":[{{"address":"{}","mask":64}}],
            "route":[{{"target":"::","mask":0,"nexthop":"fe80::1"}}]}})",
                           v4.empty() ? "" : ",", v6);
    return out + "]}";
}

TEST(NetworkCheckPublicNet, Replies) {
    struct Case {
        const char* name;
        std::string body;
        std::string dump;
        std::string want;
    };
    // A private address is a normal answer with an empty result; a missing default route is an
    // error. The private IPv4 case also holds a public IPv6 address, which must not be used in its
    // place.
    const Case cases[] = {
        {"public IPv4", R"({"ipVersion":"ipv4"})", dump("203.0.113.5", ""), R"({"result":{"address":"203.0.113.5"}})"},
        {"private IPv4 gives an empty result", R"({"ipVersion":"ipv4"})", dump("192.168.0.2", "2001:db8::5"),
         R"({"result":{}})"},
        {"public IPv6", R"({"ipVersion":"ipv6"})", dump("192.168.0.2", "2001:db8::5"),
         R"({"result":{"address":"2001:db8::5"}})"},
        {"no IPv4 default route", R"({"ipVersion":"ipv4"})", dump("", "2001:db8::5"), "error: 没有获取到ipv4信息"},
        {"no IPv6 default route", R"({"ipVersion":"ipv6"})", dump("203.0.113.5", ""), "error: 没有获取到ipv6信息"},
        {"the version is matched exactly", R"({"ipVersion":"IPV4"})", dump("203.0.113.5", ""),
         "error: IPVersion参数错误IPV4"},
        {"undecodable body", R"({"ipVersion":4})", dump("203.0.113.5", ""), "error: 请求解析失败"},
        {"dump fails", R"({"ipVersion":"ipv4"})", "", "error: 获取当前联网接口失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // Here an empty dump text stands for a command that exits with 1.
        fake.onArgs(kInterfaceDump, c.dump.empty() ? Reply{.status = 1} : Reply{c.dump});
        platform::io::StringReader body(c.body);
        EXPECT_EQ(reply(service::NetworkCheckPublicNet(platform::Context::background(), body)), c.want);
    }
}

TEST(NetworkMirrowaEnable, StartsOnlyWhenNotRunning) {
    const std::string kStart =
        "uci set mirrowa.@mirrowa[0].enabled=1\nuci commit mirrowa\n/etc/init.d/mirrowa restart\n";
    struct Case {
        const char* name;
        Reply pgrep, start;
        std::string want;
        size_t starts;
    };
    // pgrep exits with 1 when no process matches, and that leads to the start. A failed start
    // still counts one script, so there is no second try.
    const Case cases[] = {
        {"running already", Reply{"1234\n"}, Reply{}, R"({"result":{"port":"3300"}})", 0},
        {"started", Reply{.status = 1}, Reply{}, R"({"result":{"port":"3300"}})", 1},
        {"start fails", Reply{.status = 1}, Reply{.status = 1}, "error: mirrowa 启动失败", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // Only the program name is matched, so pgrep's arguments are not checked here.
        fake.on([](const platform::exec::Command& cmd) { return cmd.argv.at(0) == "pgrep"; }, c.pgrep)
            .onScript(kStart, c.start);
        EXPECT_EQ(reply(service::NetworkMirrowaEnable(platform::Context::background())), c.want);
        auto scripts = fake.scripts();
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(), kStart), c.starts);
    }
}

}  // namespace
