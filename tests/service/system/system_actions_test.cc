/*
 * Runs the system handlers for update checks, the update switch, power and the root password
 * against a fake executor, and compares the commands they start with the replies they return. The
 * handlers receive only a context and perhaps a body; constructing the fake is what puts it in
 * place, so it has to exist before the call. Each case builds its own fake, adds its rules, runs
 * the handler and then checks the outcome, often along with the recorded calls. Error texts are
 * compared whole, so a changed word or an added detail fails the test.
 */
#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "service/system/system_password.h"
#include "service/system/system_power.h"
#include "service/system/system_update.h"
#include "support/fake_executor.h"

namespace {

using platform::Context;
using platform::io::StringReader;
using testsupport::FakeExecutor;
using testsupport::Reply;

TEST(SystemCheckUpdate, ExitStatuses) {
    struct Case {
        const char* name;
        Reply ota;
        std::string reply;
    };
    const Case cases[] = {
        {"an update is there",
         {"New firmware 1.2.0 <beta>\nsize: 30MB\n"},
         R"({"result":{"msg":"New firmware 1.2.0 \u003cbeta\u003e\nsize: 30MB\n","needUpdate":true}})"},
        {"an update without words", {""}, R"({"result":{"needUpdate":true}})"},
        {"already the latest", {"whatever it says\n", "", 1}, R"({"result":{"msg":"Already the latest firmware"}})"},
        {"any other status fails", {"", "no network\n", 2}, "error: exit status 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs({"bash", "-c", "ota check"}, c.ota);
        auto r = service::SystemCheckUpdate(Context::background());
        EXPECT_EQ(r ? platform::json::marshal(*r).value() : "error: " + r.error().message(), c.reply);
    }
}

TEST(SystemAutoCheckUpdate, WritesTheSwitch) {
    struct Case {
        const char* name;
        std::string body;
        std::string script;  // empty: nothing runs
        int status;
        std::string error;
    };
    // The stored option is a "disable" flag, so the switch is inverted: enabling deletes the
    // option and disabling sets it to 1.
    const std::string on = "uci delete tarnvale.main.disable_update_check\nuci commit tarnvale\n";
    const std::string off = "uci set tarnvale.main.disable_update_check=1\nuci commit tarnvale\n";
    // The key "Enable" is accepted like "enable", which the failing case shows by still running
    // the `on` script. An empty error stands for success.
    const Case cases[] = {
        {"switched on", R"({"enable":true})", on, 0, ""},
        {"switched off", R"({"enable":false})", off, 0, ""},
        {"absent means off", R"({})", off, 0, ""},
        {"the script failing", R"({"Enable":true})", on, 1, "设置失败"},
        {"a body of the wrong type", R"({"enable":"yes"})", "", 0, "请求解析失败"},
        {"no body", "", "", 0, "请求解析失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // Answers whatever is run, so a wrong script shows up as a difference in the script list
        // below.
        fake.on([](const platform::exec::Command&) { return true; }, Reply{"", "", c.status});
        StringReader body(c.body);
        EXPECT_EQ(service::SystemAutoCheckUpdate(Context::background(), body).message(), c.error);
        EXPECT_EQ(fake.scripts(), c.script.empty() ? std::vector<std::string>{} : std::vector{c.script});
    }
}

// Only ever against the recording executor: these would stop the machine.
TEST(SystemPower, RunTheToolAndNameTheFailure) {
    struct Case {
        const char* name;
        platform::Error (*action)(const Context&);
        std::string script;
        std::string failure;
    };
    const Case cases[] = {
        {"reboot", service::SystemReboot, "echo 'trigger reboot'\nreboot\n", "重启失败exit status 1"},
        {"poweroff", service::SystemPowerOff, "echo 'trigger poweroff'\npoweroff\n", "关机失败exit status 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FakeExecutor fake;
            fake.onScript(c.script, Reply{"trigger\n"});
            EXPECT_FALSE(c.action(Context::background()));
            EXPECT_EQ(fake.scripts(), std::vector{c.script});
        }
        FakeExecutor fake;
        fake.onScript(c.script, Reply{"", "not permitted\n", 1});
        platform::Error err = c.action(Context::background());
        EXPECT_EQ(err.message(), c.failure);
        EXPECT_NE(err.as<platform::exec::ExitError>(), nullptr) << "the run's error stays the cause";
    }
}

// `json` must already be an encoded JSON string with its quotes, because it is pasted in as it
// stands. The whole message is one argument, so key order and spacing count in the match.
std::vector<std::string> setPassword(const std::string& json) {
    return {"ubus", "-S", "call", "luci", "setPassword", R"({"username":"root","password":)" + json + "}"};
}

TEST(SystemSetPassword, PassesThePasswordUnchangedInTheMessage) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;  // the password as a JSON string
        Reply answer;
        std::string outcome;
    };
    // Only a JSON true counts as set. An empty object or the number 1 gives "refused", which is a
    // normal result, while a failing ubus gives an error. In the second case the quote,
    // backslashes and $(x) must come through as typed, since no shell reads the argument. Its raw
    // strings need the j delimiter because the text itself contains )".
    const Case cases[] = {
        {"accepted", R"({"password":"s3cret"})", R"("s3cret")", {R"({"result":true})"}, "set"},
        {"blanks, quotes and backslashes",
         R"j({"password":"a b\"c'd\\e $(x)"})j",
         R"j("a b\"c'd\\e $(x)")j",
         {R"({"result":true})"},
         "set"},
        {"an empty password too", R"({"password":""})", R"("")", {R"({"result":true})"}, "set"},
        {"refused", R"({"password":"x"})", R"("x")", {R"({"result":false})"}, "refused"},
        {"an answer without a verdict", R"({"password":"x"})", R"("x")", {R"({})"}, "refused"},
        {"a result that is not true", R"({"password":"x"})", R"("x")", {R"({"result":1})"}, "refused"},
        {"ubus failing",
         R"({"password":"hunter2"})",
         R"("hunter2")",
         {"", "Command failed\n", 4},
         "error: 设置密码错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs(setPassword(c.message), c.answer);
        StringReader body(c.body);
        auto r = service::SystemSetPassword(Context::background(), body);
        EXPECT_EQ(r ? (*r ? "set" : "refused") : "error: " + r.error().message(), c.outcome);
        EXPECT_EQ(fake.calls().size(), 1u);
    }
}

// The bodies are a number in place of a string, an object without its closing brace, and nothing
// at all. Comparing the full message also proves that the password from the broken body is not
// quoted in it.
TEST(SystemSetPassword, BadBodiesDoNotReachUbusNorEchoThePassword) {
    for (std::string body : {R"({"password":123})", R"({"password":"hunter2")", ""}) {
        SCOPED_TRACE(body);
        FakeExecutor fake;  // no rules: nothing may start
        StringReader in(body);
        auto r = service::SystemSetPassword(Context::background(), in);
        // Fatal, because the next line reads the error, which exists only on failure.
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "请求解析失败");
    }
}

}  // namespace
