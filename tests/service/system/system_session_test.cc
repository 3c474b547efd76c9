/*
 * Checks how a session token is found from the request's cookies. The service picks a session id
 * from the cookie headers, asks ubus for that session and returns the token from its values. Each
 * test registers the exact ubus call it expects with a FakeExecutor, so a wrong id or a wrongly
 * built argument gets no matching answer.
 */
#include "service/system/system_session.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "support/fake_executor.h"

namespace {

using platform::Context;
using testsupport::FakeExecutor;
using testsupport::Reply;

// The id is put into the JSON unescaped, so ids used in these tests must hold no double quote or
// backslash.
std::vector<std::string> sessionGet(const std::string& sid) {
    return {"ubus", "-S", "call", "session", "get", R"({"ubus_rpc_session":")" + sid + R"("})"};
}

TEST(SystemGetSession, TakesTheCookiesInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> cookies;
        std::string sid;  // the session asked for; empty: none
    };
    // The headers list the cookies in reverse order of preference, so taking the first one found
    // would fail.
    const Case cases[] = {
        {"sysauth first", {"sysauth_https=s3; sysauth_http=s2; sysauth=s1"}, "s1"},
        {"then sysauth_http", {"sysauth_https=s3; sysauth_http=s2"}, "s2"},
        {"sysauth_https alone", {"sysauth_https=s3"}, "s3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // The id is repeated in the token, so the reply shows which session was asked for.
        fake.onArgs(sessionGet(c.sid), Reply{R"({"ubus_rpc_session":"x","values":{"token":"t-)" + c.sid + R"("}})"});
        auto r = service::SystemGetSession(Context::background(), c.cookies);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_EQ(platform::json::marshal(*r).value(), R"({"result":{"token":"t-)" + c.sid + R"("}})");
    }
}

TEST(SystemGetSession, Failures) {
    struct Case {
        const char* name;
        std::vector<std::string> cookies;
        std::optional<Reply> answer;  // none: ubus must not be asked
        std::string error;
    };
    // Once ubus has answered, a missing, empty or non-text token gives one and the same error.
    const Case cases[] = {
        {"no session cookie", {"lang=en"}, std::nullopt, "need auth"},
        {"ubus failing", {"sysauth=s"}, Reply{"", "", 4}, "获取session失败"},
        {"no token", {"sysauth=s"}, Reply{R"({"values":{}})"}, "fail to get token"},
        {"an empty token", {"sysauth=s"}, Reply{R"({"values":{"token":""}})"}, "fail to get token"},
        {"a token that is no text", {"sysauth=s"}, Reply{R"({"values":{"token":7}})"}, "fail to get token"},
        {"no values", {"sysauth=s"}, Reply{R"({})"}, "fail to get token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        if (c.answer) fake.onArgs(sessionGet("s"), *c.answer);
        auto r = service::SystemGetSession(Context::background(), c.cookies);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), c.error);
    }
}

TEST(SystemGetSession, TheSessionIdReachesUbusAsOneJsonString) {
    FakeExecutor fake;
    // The apostrophe, space and comma must arrive unchanged within a single argument.
    fake.onArgs(sessionGet("a'b c,d"), Reply{R"({"values":{"token":"t"}})"});
    auto r = service::SystemGetSession(Context::background(), {"sysauth=a'b c,d"});
    EXPECT_TRUE(r.has_value());
}

}  // namespace
