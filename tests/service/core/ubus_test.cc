/*
 * Checks how a ubus request becomes a command line and how output, exit status and cancellation
 * come back to the caller. The first group answers from a FakeExecutor that matches exact argument
 * lists; the second runs a built fake program found through PATH and reads back the arguments it
 * logged. UbusCall hands back a JSON tree or an error, while UbusCallWithObject fills a struct and
 * returns an error that tests false on success. The message structs are encoded and decoded
 * through the field tables specialised for them, which must stand before their first use.
 */
#include "service/core/ubus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "support/eventually.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/ubus_calls.h"

namespace {

using namespace std::chrono_literals;
using platform::Context;
using testsupport::FakeExecutor;
using testsupport::Reply;

struct PasswordMessage {
    std::string username;
    std::string password;
};

struct SetPasswordAnswer {
    // Starts false, so a true value in a test proves that the answer was decoded.
    bool result = false;
};

struct InterfaceMessage {
    std::string interface;
};

struct InterfaceState {
    bool up = false;
};

}  // namespace

// These specialisations sit between the two unnamed namespaces because they must be declared in a
// namespace that encloses platform::json. The tuple's order matters too: the first test expects
// username before password in the encoded text.
template <>
constexpr auto platform::json::fields<PasswordMessage>() {
    return std::tuple{json::field("username", &PasswordMessage::username),
                      json::field("password", &PasswordMessage::password)};
}
template <>
constexpr auto platform::json::fields<SetPasswordAnswer>() {
    return std::tuple{json::field("result", &SetPasswordAnswer::result)};
}
template <>
constexpr auto platform::json::fields<InterfaceMessage>() {
    return std::tuple{json::field("interface", &InterfaceMessage::interface)};
}
template <>
constexpr auto platform::json::fields<InterfaceState>() {
    return std::tuple{json::field("up", &InterfaceState::up)};
}

namespace {

using testsupport::kInterfaceDump;

TEST(UbusCall, StartsUbusDirectlyAndDecodesTheAnswer) {
    FakeExecutor fake;
    fake.onArgs(kInterfaceDump, Reply{R"({"interface":[{"up":true}]})"});
    // The password is a "b" \c; its JSON form escapes both quotes and the backslash. The rule
    // matches the whole argument list, so a message escaped differently would miss this reply. The
    // reply's final newline must not upset the decoder.
    fake.onArgs({"ubus", "-S", "call", "luci", "setPassword", R"({"username":"root","password":"a \"b\" \\c"})"},
                Reply{"{\"result\":true}\n"});

    auto tree = service::UbusCall(Context::background(), "network.interface", "dump");
    ASSERT_TRUE(tree.has_value()) << tree.error().message();
    EXPECT_TRUE(tree->at("interface").at(0).at("up").as_bool());

    SetPasswordAnswer answer;
    EXPECT_FALSE(service::UbusCallWithObject(Context::background(), "luci", "setPassword",
                                             PasswordMessage{"root", "a \"b\" \\c"}, answer));
    EXPECT_TRUE(answer.result);
    // One command for each call, with no retry and no helper process.
    EXPECT_EQ(fake.calls().size(), 2u);
}

TEST(UbusCall, Failures) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;
    };
    // The first case prints valid JSON, so its error must come from the exit status, and the text
    // on stderr does not enter the message.
    const Case cases[] = {
        {"non-zero exit", Reply{"{}", "Command failed: Not found\n", 4}, "exit status 4"},
        {"answer that is not JSON", Reply{"Command failed\n"}, "invalid character 'C' looking for beginning of value"},
        {"no answer at all", Reply{""}, "unexpected end of JSON input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onArgs(kInterfaceDump, c.reply);
        auto tree = service::UbusCall(Context::background(), "network.interface", "dump");
        ASSERT_FALSE(tree.has_value());
        EXPECT_EQ(tree.error().message(), c.error);
        InterfaceState st;
        EXPECT_EQ(service::UbusCallWithObject(Context::background(), "network.interface", "dump", st).message(),
                  c.error);
    }
}

TEST(UbusCall, EndsWithTheCallersContext) {
    FakeExecutor fake;
    // The reply is valid but takes 60 s, so cancelling is what ends the call early.
    fake.onArgs(kInterfaceDump, Reply{"{}", "", 0, 60s});
    // Its caller goes once the call runs; before, the call would not start at all.
    auto [ctx, cancel] = platform::withCancel(Context::background());
    std::thread caller([&, cancel = cancel] {
        EXPECT_TRUE(testsupport::eventually([&] { return fake.calls().size() == 1; }));
        cancel();
    });
    auto tree = service::UbusCall(ctx, "network.interface", "dump");
    // Joined before the assertions: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable ends the whole process.
    caller.join();
    ASSERT_FALSE(tree.has_value());
    EXPECT_EQ(tree.error().message(), "signal: killed");
}

// The built fake `ubus` (<build>/fakes/bin) run for real, with PATH and its
// fixture folder set for the test's lifetime.
class RealFakeUbus : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is found from the test binary's own place: <build>/DIR/ubus_test leads to
        // <build>/fakes/bin, whatever the working directory is.
        auto self = std::filesystem::read_symlink("/proc/self/exe");
        auto bin = self.parent_path().parent_path() / "fakes" / "bin";
        // If this fails, PATH is still unchanged and oldPath_ is empty. TearDown runs even then,
        // and its check for an empty oldPath_ keeps it from wiping PATH.
        ASSERT_TRUE(std::filesystem::exists(bin / "ubus")) << "build the fake: " << (bin / "ubus");
        oldPath_ = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + oldPath_).c_str(), 1);
        ::setenv("TV_UBUS_DIR", tree_.path("/ubus").c_str(), 1);
        ::setenv("TV_UBUS_LOG", tree_.path("/calls.log").c_str(), 1);
    }
    void TearDown() override {
        if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("TV_UBUS_DIR");
        ::unsetenv("TV_UBUS_LOG");
    }
    // Each logged call: its arguments.
    std::vector<std::vector<std::string>> calls() {
        // Each log line is a JSON array of strings. With no log file the result is empty, and a
        // line that does not decode is reported but still counted.
        std::vector<std::vector<std::string>> out;
        std::ifstream in(tree_.path("/calls.log"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> args;
            EXPECT_FALSE(platform::json::unmarshal(line, args)) << line;
            out.push_back(args);
        }
        return out;
    }

    testsupport::FixtureTree tree_;
    std::string oldPath_;
};

TEST_F(RealFakeUbus, PasswordReachesUbusAsOneIntactArgument) {
    tree_.write("/ubus/luci/setPassword.json", R"({"result": true})");
    // Outer spaces, quotes, backslashes, shell characters and a non-ASCII letter: word splitting,
    // shell expansion or a missed escape would each change it.
    const std::string password = R"( p "w" \d \" '<&>' 中 )";

    SetPasswordAnswer answer;
    ASSERT_FALSE(service::UbusCallWithObject(Context::background(), "luci", "setPassword",
                                             PasswordMessage{"root", password}, answer));
    EXPECT_TRUE(answer.result);

    auto logged = calls();
    ASSERT_EQ(logged.size(), 1u);
    // The program's own name is not logged, so the message is the fifth argument, at index 4.
    ASSERT_EQ(logged[0].size(), 5u);
    EXPECT_EQ((std::vector<std::string>(logged[0].begin(), logged[0].begin() + 4)),
              (std::vector<std::string>{"-S", "call", "luci", "setPassword"}));
    PasswordMessage got;
    // Decoded before comparing, so the check holds for any valid way of escaping the same
    // password.
    ASSERT_FALSE(platform::json::unmarshal(logged[0][4], got)) << logged[0][4];
    EXPECT_EQ(got.username, "root");
    EXPECT_EQ(got.password, password);
}

TEST_F(RealFakeUbus, AnswersPerMessageFailsAndTimesOut) {
    tree_.write("/ubus/network.interface/status/1-wan.json",
                R"({"message": {"interface": "wan"}, "answer": {"up": true}})");
    tree_.write("/ubus/network.interface/status/2-missing.json",
                R"({"message": {"interface": "gone"}, "exit": 4, "stderr": "Command failed: Not found\n"})");
    tree_.write("/ubus/network.interface/status/3-slow.json",
                R"({"message": {"interface": "slow"}, "answer": {"up": true}, "delay_ms": 30000})");
    tree_.write("/ubus/network.interface/status.json", R"({"up": false})");

    // Folds error and state into one text; the state is looked at only when there is no error.
    auto status = [](const platform::Context& ctx, std::string name) {
        InterfaceState st;
        platform::Error e = service::UbusCallWithObject(ctx, "network.interface", "status", InterfaceMessage{name}, st);
        return e ? "error: " + e.message() : std::string(st.up ? "up" : "down");
    };
    EXPECT_EQ(status(Context::background(), "wan"), "up");
    EXPECT_EQ(status(Context::background(), "lan"), "down") << "no case matches: the plain answer";
    EXPECT_EQ(status(Context::background(), "gone"), "error: exit status 4");
    // Cancelled once the fake has logged the call, while it waits to answer.
    auto [ctx, cancel] = platform::withCancel(Context::background());
    auto slow = std::async(std::launch::async, [&, ctx = ctx] { return status(ctx, "slow"); });
    // The fourth newline belongs to the slow call, after wan, lan and gone.
    EXPECT_TRUE(testsupport::eventually([&] {
        std::string log = tree_.read("/calls.log");
        return std::count(log.begin(), log.end(), '\n') == 4;
    }));
    cancel();
    EXPECT_EQ(slow.get(), "error: signal: killed");

    InterfaceState st;
    EXPECT_EQ(service::UbusCallWithObject(Context::background(), "network.device", "status", st).message(),
              "exit status 4")
        << "no fixture at all";
    // Both the killed call and the one without a fixture are in the log as well.
    EXPECT_EQ(calls().size(), 5u);
}

}  // namespace
