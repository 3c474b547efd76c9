// The guide's feed-mirror, dynamic DNS and tunnel rows: behind the gate, bound to their
// operations, the DDNS pair also under "u/", and the DDNS refusal written as a reply.
#include <gtest/gtest.h>

#include "route_table_fixture.h"

namespace {

using servertest::kLive;
using testsupport::Reply;

// The host in this line is what the soft-source read must recognise as USTC. The same text is
// compared again at the end of the first test, to show that the file was left alone.
const char* kFeeds = "src/gz orvaneos_base https://mirrors.ustc.edu.cn/openwrt/releases/base\n";

class GuideServiceRows : public servertest::RouteTable {
protected:
    void SetUp() override {
        build();
        // The cookie carries the same live id that the expected "uci changes" call quotes as its
        // ubus_rpc_session.
        cookie_ = "sysauth=" + kLive;
        fx_.write("/etc/opkg/distfeeds.conf", kFeeds);
    }

    // Hides the base class's serve, hence the qualified call inside. A false live passes nullptr,
    // so the request has no session. Status and body come back as a pair so that one comparison
    // covers both.
    std::pair<int, std::string> serve(const char* method, const std::string& path, const char* body, bool live) {
        auto seen = RouteTable::serve(method, path, body, live ? kLive.c_str() : nullptr);
        return {seen.status, seen.body};
    }
};

TEST_F(GuideServiceRows, EveryRowIsGatedAndReachesItsOperation) {
    // Each operation stops at its first step, so nothing past it runs.
    fake_.onArgs({"ubus", "-S", "call", "uci", "changes", R"({"config":"ddns","ubus_rpc_session":")" + kLive + "\"}"},
                 Reply{R"({"changes":[["set","myddns_ipv4","domain","x"]]})"});
    // The DDNS reads expect an empty result object and no error although this status call exits
    // with 4.
    fake_.onArgs({"ubus", "-S", "call", "luci.ddns", "get_services_status"}, Reply{.status = 4});
    // The newline after the id must be stripped: the config row expects deviceId to be exactly
    // "d00dfeed".
    fake_.onScript("/usr/sbin/zunmesh -w | awk '{print $2}'", Reply{"d00dfeed\n"});
    const std::string ustc =
        R"({"result":{"softSource":{"identity":"USTC","name":"中国科学技术大学","url":"https://mirrors.ustc.edu.cn/openwrt/"}}})"
        "\n";
    // Expected from both DDNS writes while the faked change list holds a pending edit of the ddns
    // config. Here the code is a string in "error" and "success" is null, unlike the usual -1000
    // envelope.
    const std::string refused = "{\"error\":\"-100\",\"scope\":\"guide.ddns\",\"success\":null}\n";
    struct Row {
        const char* method;
        std::string path;
        const char* body;
        std::string want;
    };
    // In the token and address bodies the C++ text \\n reaches the server as a JSON escape, so the
    // bodies are valid JSON whose decoded value holds a line break. The refusal therefore concerns
    // the value, not the syntax.
    const Row rows[] = {
        {"GET", "guide/soft-source/", "", ustc},
        {"POST", "guide/soft-source/", R"({"softSourceIdentity":"Nowhere"})",
         R"({"error":"没有获取到对应的软件源","success":-1000})"
         "\n"},
        {"GET", "guide/ddns/", "", "{\"result\":{}}\n"},
        {"GET", "u/guide/ddns/", "", "{\"result\":{}}\n"},
        {"POST", "guide/ddns/", "{}", refused},
        {"POST", "u/guide/ddns/", "{}", refused},
        {"POST", "guide/zunmesh/", "{\"token\":\"a\\nb\"}", "{\"error\":\"请求解析失败\",\"success\":-1000}\n"},
        {"POST", "guide/zunmesh/address/", "{\"address\":\"a\\nb\"}",
         "{\"error\":\"请求解析失败\",\"success\":-1000}\n"},
        {"GET", "guide/zunmesh/config/", "", "{\"result\":{\"deviceId\":\"d00dfeed\",\"netAddr\":\"127.0.0.1\"}}\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method + (" " + row.path));
        // The gate refuses with status 200 and code -1001 in the body, so checking the status
        // alone would not tell a refusal from an answer.
        EXPECT_EQ(serve(row.method, row.path, row.body, false),
                  std::make_pair(200, std::string("{\"success\":-1001}\n")));
        EXPECT_EQ(serve(row.method, row.path, row.body, true), std::make_pair(200, row.want));
    }
    // The write that names the unknown mirror "Nowhere" must fail before it touches the feed file.
    EXPECT_EQ(fx_.read("/etc/opkg/distfeeds.conf"), kFeeds);
}

TEST_F(GuideServiceRows, TheMirrorListAndTheMethodsOfAPath) {
    auto [status, list] = serve("GET", "guide/soft-source/list/", "", true);
    EXPECT_EQ(status, 200);
    // Only the start of the list is compared, which fixes the first mirror and leaves the later
    // entries free to change.
    EXPECT_TRUE(list.starts_with(R"({"result":{"softSourceList":[{"identity":"OpenWrtHttp",)")) << list;
    // The path exists for POST only, so the router answers 405 and not 404. The "u/" twin below is
    // held to the same rule.
    EXPECT_EQ(serve("GET", "guide/zunmesh/", "", true).first, 405);
    EXPECT_EQ(serve("DELETE", "u/guide/ddns/", "", true).first, 405);
}

}  // namespace
