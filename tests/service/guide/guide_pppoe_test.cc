/*
 * Checks that the PPPoE account and password reach the router as quoted text inside a script on
 * standard input, that bad input stops before the first command, and that stored values are read
 * back from the network package. post() supplies the reply and command list for the write cases; a
 * hand-built Router is used where a command must fail or its argument list matters.
 */
#include "service/guide/guide_pppoe.h"

#include <gtest/gtest.h>

#include "guide_router.h"
#include "support/background.h"

namespace {

using namespace guidetest;

// Both arguments have to be quoted already. The quoted 'EOF' keeps the shell from expanding a
// dollar sign or backquote in the credentials, and set +e covers the deletes because uci fails on
// an option that is not stored.
std::string credentials(const std::string& quotedAccount, const std::string& quotedPassword) {
    return "set -e\nuci set network.wan.proto='pppoe'\nuci -q batch <<-'EOF' > /dev/null\nset network.wan.username=" +
           quotedAccount + "\nset network.wan.password=" + quotedPassword +
           "\nEOF\nset +e\nuci del network.wan.dns\nuci del network.wan.peerdns\nuci del network.wan.defaultroute\n"
           "set -e\nuci set network.lan.defaultroute=0";
}

TEST(GuidePppoe, PostStagesTheCredentials) {
    struct Case {
        const char* name;
        std::string body;
        std::string want;
        Lines ran;
    };
    const std::string tail = "uci -q delete network.lan6";
    // Zones are counted from 0, so @zone[1] is the second one in the Router's firewall, the
    // unnamed LAN zone. The quotes keep the shell from reading the brackets as a pattern.
    const std::string masqOff = "uci -q set 'firewall.@zone[1].masq='";
    // A password of pw, line feed, EOF would close the here-document early, and no command is
    // expected for it. For o'brien the quoted word is closed, an escaped quote added and the word
    // reopened: 'o'\''brien'.
    const Case cases[] = {
        {"account and password",
         R"({"account":"user@isp","password":"s3cret"})",
         "ok",
         {credentials("'user@isp'", "'s3cret'"), tail, masqOff, "commit firewall network"}},
        {"a quote stays inside its word",
         R"({"account":"o'brien","password":"a'b","enableLanDhcp":true})",
         "ok",
         {credentials(R"('o'\''brien')", R"('a'\''b')"), tail, masqOff,
          "uci set dhcp.lan.dhcpv6=server\nuci set dhcp.lan.ra=server\nuci set dhcp.lan.ra_slaac=1\n"
          "uci del dhcp.lan.ra_flags\nuci add_list dhcp.lan.ra_flags=managed-config\n"
          "uci add_list dhcp.lan.ra_flags=other-config\nuci del dhcp.lan.ignore\nuci set dhcp.lan.dhcpv4=server",
          "commit firewall dhcp network"}},
        {"no password", R"({"account":"user"})", "error: missing params", {}},
        {"no account", R"({"password":"pw"})", "error: missing params", {}},
        {"a line feed in the password",
         R"({"account":"user","password":"pw\nEOF"})",
         "error: account or password holds a line break or a NUL byte",
         {}},
        {"a NUL in the account",
         R"({"account":"us\u0000er","password":"pw"})",
         "error: account or password holds a line break or a NUL byte",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [got, ran] = post(service::GuidePostPPPOE, c.body);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(ran, c.ran);
    }
}

TEST(GuidePppoe, CredentialsStayOffCommandLines) {
    Router router;
    router.fake.on([](const auto& c) { return testsupport::scriptOf(c).find("pppoe") != std::string::npos; },
                   Reply{"", "uci: Invalid argument\n", 1});
    router.answerTheRest();
    Body body(R"({"account":"user","password":"hunter2"})");
    EXPECT_EQ(reply(service::GuidePostPPPOE(kBg, body)), "error: exit status 1") << "nothing committed";
    auto calls = router.fake.calls();
    // One call means the failed script kept the lan6, masquerading and commit steps from running;
    // the fatal assertion also keeps front() off an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().argv, Lines{"bash"}) << "the script, password included, goes on standard input";
}

TEST(GuidePppoe, GetReadsTheStoredCredentials) {
    struct Case {
        const char* name;
        std::string network;
        std::string want;
    };
    // A missing wan section is an error, while a wan section without credentials gives an empty
    // result.
    const Case cases[] = {
        {"no WAN", "config interface 'lan'\n", R"({"error":"WAN not exists","success":-1011})"},
        {"PPPoE WAN", "config interface 'wan'\n\toption proto 'pppoe'\n\toption username 'u'\n\toption password 'p'\n",
         R"({"result":{"account":"u","password":"p"}})"},
        {"a WAN without credentials", "config interface 'wan'\n\toption proto 'dhcp'\n", R"({"result":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Router router;
        router.tree.write("/etc/config/network", c.network);
        EXPECT_EQ(reply(service::GuideGetPPPOE(kBg)), c.want);
        EXPECT_EQ(router.ran(), Lines{});
    }
}

}  // namespace
