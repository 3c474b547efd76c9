// The WebDAV port and the global Samba options: reads from the saved packages, and the
// batches that set them.
#include "service/share/share_protocols.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "share_machine.h"
#include "support/background.h"

namespace {

using namespace sharetest;

// Checks reading and changing the WebDAV port and the global Samba options. Reads are compared
// with configuration files in the fixture tree, and updates with the uci batch they run and the
// reload that follows it. A refused update must return its error without having run a command. In
// this first test a missing port is left out of the reply, while one that is not a number, such as
// 80x, gives the parse error and no result.
TEST(ShareProtocols, WebdavPortAsSaved) {
    struct Case {
        const char* global;
        const char* reply;
    } cases[] = {
        {"config global\n\toption webdav_port '5005'\n", R"({"result":{"port":5005}})"},
        {"config global\n", R"({"result":{}})"},
        {"config global\n\toption webdav_port '80x'\n", R"(error: strconv.ParseInt: parsing "80x": invalid syntax)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.global);
        Router router;
        router.tree.write("/etc/config/corvisk", c.global);
        EXPECT_EQ(reply(service::ShareWebdavConfig(kBg)), c.reply);
    }
}

TEST(ShareProtocols, WebdavPortUpdate) {
    // A port of 0 and a body without a port are refused alike, with the same error.
    for (const char* refused : {R"({"port":0})", "{}"}) {
        Router router;
        Body body(refused);
        EXPECT_EQ(reply(service::ShareWebdavConfigUpdate(kBg, body)), "error: invalid port");
        EXPECT_TRUE(router.ran().empty());
    }
    Router router;
    router.answerTheRest();
    Body body(R"({"port":8081})");
    EXPECT_EQ(reply(service::ShareWebdavConfigUpdate(kBg, body)), "ok");
    // Comparing the whole list also shows that there is exactly one batch. The reload follows the
    // commit, so the service reads the new port.
    EXPECT_EQ(router.batches(), (std::vector<Lines>{{"set corvisk.@global[0].webdav_port=8081", "commit corvisk",
                                                     "then: /etc/init.d/corvisk reload"}}));
}

// Options that are off do not appear in the reply: disable_netbios is saved as 0 and
// allow_legacy_protocols is not saved at all, and both are missing, while macos 1 becomes true.
TEST(ShareProtocols, SambaOptionsRead) {
    Router router;
    EXPECT_EQ(reply(service::ShareSambaConfig(kBg)),
              R"({"result":{"description":"Orvane","enableMacosCompatible":true,"workgroup":"WORKGROUP"}})");
}

// An update writes all five options. A flag that is false or missing is deleted from the package,
// not set to 0, so the first case drops macos although the saved file has it on. Workgroup and
// description are both required, and a line break in a value is refused, as it could start a new
// line in the Samba configuration.
TEST(ShareProtocols, SambaOptionsUpdate) {
    struct Case {
        const char* body;
        Lines batch;  // or the error alone
    } cases[] = {
        {R"({"workgroup":"HOME","description":"it's mine","disableNetbios":true,"allowLegacy":true})",
         {"set samba4.@samba[0].workgroup='HOME'", "set samba4.@samba[0].description='it'\\''s mine'",
          "set samba4.@samba[0].disable_netbios=1", "del samba4.@samba[0].macos",
          "set samba4.@samba[0].allow_legacy_protocols=1", "commit samba4", "then: /etc/init.d/samba4 reload"}},
        {R"({"workgroup":"W","description":"d","enableMacosCompatible":true})",
         {"set samba4.@samba[0].workgroup='W'", "set samba4.@samba[0].description='d'",
          "del samba4.@samba[0].disable_netbios", "set samba4.@samba[0].macos=1",
          "del samba4.@samba[0].allow_legacy_protocols", "commit samba4", "then: /etc/init.d/samba4 reload"}},
        {R"({"description":"d"})", {"error: invalid workgroup"}},
        {R"({"workgroup":"W"})", {"error: invalid description"}},
        {R"({"workgroup":"W\n[x]","description":"d"})", {"error: invalid params"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Router router;
        router.answerTheRest();
        Body body(c.body);
        auto got = reply(service::ShareSambaConfigUpdate(kBg, body));
        // Puts both outcomes into one form: the lines of the first batch after ok, or the error
        // text as a single line.
        EXPECT_EQ(got == "ok" ? router.batches().at(0) : Lines{got}, c.batch);
    }
}

// The body is complete, so the error comes from the missing package and not from the field checks.
// The update has to notice this before it runs a batch.
TEST(ShareProtocols, SambaOptionsNeedThePackage) {
    Router router;
    std::filesystem::remove(router.tree.path("/etc/config/samba4"));
    EXPECT_NE(reply(service::ShareSambaConfig(kBg)).find("error: "), std::string::npos);
    Body body(R"({"workgroup":"W","description":"d"})");
    EXPECT_NE(reply(service::ShareSambaConfigUpdate(kBg, body)).find("error: "), std::string::npos);
    EXPECT_TRUE(router.ran().empty());
}

}  // namespace
