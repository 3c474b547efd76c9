/*
 * Runs the tunnel's address, its two write handlers and its config reply against a scripted
 * executor, so no real shell or uci is involved. Each case registers replies for the scripts it
 * expects, calls the service, and then compares both the result and the scripts that were run. An
 * address is read first; only when none is stored is one built from the device id and saved.
 * Values that end up inside a script are checked as exact text, since the quoting is what keeps
 * them from being run as commands.
 */
#include "service/guide/tunnel.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "utils/settings.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::Reply;

// Replies are found by the script's text, so these two constants have to change together with the
// commands the service sends.
const char* kGetAddress = "uci get zunmesh.@zunmesh[0].address";
const char* kDeviceId = "/usr/sbin/zunmesh -w | awk '{print $2}'";

// Matched by its beginning only, because the address that follows contains digits the test cannot
// predict.
bool isStore(const platform::exec::Command& cmd) {
    return testsupport::scriptOf(cmd).starts_with("set -e\nuci set zunmesh.@zunmesh[0].address=");
}

TEST(TunnelAddress, MadeOnceFromTheDeviceIdAndStored) {
    const auto saved = utils::tunnelNaming();
    // A fixed prefix and domain make the host name predictable up to its digits: the id d00dfeed
    // gives tv-d00dfeed-, one or two digits, then .tunnel.test.
    utils::setTunnelNaming({"tv", "tunnel.test"});
    struct Case {
        const char* name;
        // The replies to the three scripts in the order they run: read the address, ask for the
        // device id, save the new address.
        Reply stored, deviceId, store;
        std::string pattern;  // of the reply: an address or the error
        bool stores;
    };
    // A failed read and a blank answer both count as no stored address. An id that is not a plain
    // label is dropped whole, not trimmed: `d00d $(reboot)` leaves nothing, which shows as the two
    // dashes in `tv--`. When saving fails, the error text ends with the address that was made.
    const Case cases[] = {
        {"a stored address is kept", Reply{"https://mine.example:443\n"}, Reply{}, Reply{},
         R"(https://mine\.example:443)", false},
        {"none stored", Reply{.status = 1}, Reply{"d00dfeed\n"}, Reply{},
         R"(https://tv-d00dfeed-\d{1,2}\.tunnel\.test:443)", true},
        {"no daemon leaves the id empty", Reply{"\n"}, Reply{.err = "not found", .status = 127}, Reply{},
         R"(https://tv--\d{1,2}\.tunnel\.test:443)", true},
        // The daemon's answer goes into a host name and a uci line: what is no label is left out.
        {"a second line from the daemon", Reply{}, Reply{"d00d\nfeed\n"}, Reply{},
         R"(https://tv--\d{1,2}\.tunnel\.test:443)", true},
        {"a blank and a command", Reply{}, Reply{"d00d $(reboot)\n"}, Reply{},
         R"(https://tv--\d{1,2}\.tunnel\.test:443)", true},
        {"a quote and a slash", Reply{}, Reply{"d'0/d\n"}, Reply{}, R"(https://tv--\d{1,2}\.tunnel\.test:443)", true},
        {"storing fails", Reply{}, Reply{"d00dfeed\n"}, Reply{.status = 1},
         R"(error: 设置zunmesh地址失败https://tv-d00dfeed-\d{1,2}\.tunnel\.test:443)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // The fake is new for each case, so the script count below starts at zero.
        fake.onScript(kGetAddress, c.stored).onScript(kDeviceId, c.deviceId).on(isStore, c.store);
        auto got = service::tunnelAddress(platform::Context::background());
        std::string text = got ? *got : "error: " + got.error().message();
        // regex_match has to cover the whole text, so anything before or after the address fails
        // the case.
        EXPECT_TRUE(std::regex_match(text, std::regex(c.pattern))) << text;
        auto scripts = fake.scripts();
        // A stored address ends the work after one script, without asking the daemon. ASSERT
        // rather than EXPECT, because scripts[2] is read next.
        ASSERT_EQ(scripts.size(), c.stores ? 3u : 1u);
        // With a failed save there is no address to compare the script with; the pattern has
        // already checked the error.
        if (c.stores && got) {
            EXPECT_EQ(scripts[2], "set -e\nuci set zunmesh.@zunmesh[0].address='" + *got + "'\nuci commit zunmesh\n");
        }
    }
    utils::setTunnelNaming(saved);
}

// The token and the address reach their scripts as one shell word each.
TEST(GuideTunnelWrites, ScriptsAndRefusals) {
    using Op = platform::Error (*)(const platform::Context&, platform::io::Reader&);
    // Both handlers have the same signature, which lets one table drive them.
    const Op enable = service::GuidePostZUNMESH, address = service::GuidePostZUNMESHAddress;
    struct Case {
        const char* name;
        Op op;
        std::string body;
        Reply run;
        std::string script;  // empty: nothing runs
        std::string want;
    };
    // Inside single quotes the shell expands nothing, and a quote in the value closes the word,
    // adds an escaped quote and opens it again: ab'c becomes 'ab'\''c'. A line break is refused
    // with the same message as a body that does not decode, before a script runs. On failure the
    // command's error output is appended as it came, line break included.
    const Case cases[] = {
        {"a token", enable, R"j({"token":"ab'c $(reboot)"})j", Reply{},
         "set -e\nuci set zunmesh.@zunmesh[0].enabled=1\nuci set zunmesh.@zunmesh[0].token='ab'\\''c $(reboot)'\n"
         "uci commit zunmesh\n/etc/init.d/zunmesh restart\n",
         ""},
        {"the restart fails", enable, R"({"token":"t"})", Reply{.err = "no such service", .status = 1},
         "set -e\nuci set zunmesh.@zunmesh[0].enabled=1\nuci set zunmesh.@zunmesh[0].token='t'\n"
         "uci commit zunmesh\n/etc/init.d/zunmesh restart\n",
         "zunmesh启动失败no such service"},
        {"a line break in the token", enable, R"({"token":"t\nuci commit"})", Reply{}, "", "请求解析失败"},
        {"a body that does not decode", enable, R"([1])", Reply{}, "", "请求解析失败"},
        {"an address is stored as sent", address, R"({"address":" https://x.example:443 "})", Reply{},
         "set -e\nuci set zunmesh.@zunmesh[0].address=' https://x.example:443 '\nuci commit zunmesh\n", ""},
        {"the store fails", address, R"({"address":"a"})", Reply{.err = "uci: Entry not found\n", .status = 1},
         "set -e\nuci set zunmesh.@zunmesh[0].address='a'\nuci commit zunmesh\n",
         "zunmesh地址信息保存失败uci: Entry not found\n"},
        {"a line break in the address", address, R"({"address":"a\r"})", Reply{}, "", "请求解析失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        // One reply for whatever is run: the script's text is compared afterwards, so a wrong
        // script shows up as a readable difference.
        fake.on([](const auto&) { return true; }, c.run);
        platform::io::StringReader in(c.body);
        // Success is an error with an empty message, so one comparison covers both outcomes.
        EXPECT_EQ(c.op(platform::Context::background(), in).message(), c.want);
        EXPECT_EQ(fake.scripts(), c.script.empty() ? std::vector<std::string>{} : std::vector{c.script});
    }
}

// A failing daemon costs only the deviceId field. Its output is ignored once the status is not
// zero, so `partial` does not reach the reply, and the field is left out instead of being sent
// empty.
TEST(GuideGetZunmeshConfig, NeverFails) {
    for (auto [reply, want] :
         {std::pair{Reply{"d00dfeed\n"}, R"({"result":{"deviceId":"d00dfeed","netAddr":"127.0.0.1"}})"},
          std::pair{Reply{"partial", "", 1}, R"({"result":{"netAddr":"127.0.0.1"}})"}}) {
        FakeExecutor fake;
        fake.onScript(kDeviceId, reply);
        EXPECT_EQ(*platform::json::marshal(*service::GuideGetZunmeshConfig(platform::Context::background())), want);
    }
}

}  // namespace
