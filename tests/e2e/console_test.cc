// The console of `tarnvale` without a sub-command, driven through a pseudo-terminal in the
// sandbox on the demo router tree: the menu with and without a WAN, arrow keys and Enter, the
// prompts' refusals, the WAN access against the fake uci, Ctrl-C, the listing that ends the
// console, and the reset refused and confirmed against the recording stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/pty_process.h"
#include "tarnvale_sandbox.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kInside = "TV_CONSOLE_INSIDE";
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kEnter = "\r", kBackspace = "\x7f";

const char* kFirewall =
    "config zone\n\toption name 'lan'\n\toption input 'ACCEPT'\n"
    "config zone\n\toption name 'wan'\n\toption input 'REJECT'\n";

std::string repeat(const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

using Console = e2e::TarnvaleSandbox;

TEST_F(Console, ThroughAPseudoTerminal) {
    sandbox_.setEnv(kInside, "1");
    sandbox_.fixture().write("/etc/config/firewall", kFirewall);
    sandbox_.fixture().write("/etc/fake-ubus/service/event.json", "{}");
    // The link listing of the stand-in `ip`: no links.
    std::ofstream(sandbox_.state() + "/links.json") << "[]\n";
    sandbox_.setEnv("TV_FAKE_OUT_IP", sandbox_.state() + "/links.json");
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto r = sandbox_.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=ConsoleInside.*"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("[  PASSED  ] 4 tests")) << r.out << r.err;
    // The WAN zone accepts input now; the reset ran once, when it was confirmed.
    EXPECT_THAT(sandbox_.fixture().read("/etc/config/firewall"),
                HasSubstr("option name 'wan'\n\toption input 'ACCEPT'"));
    int resets = 0;
    for (const auto& call : sandbox_.calls()) {
        if (call.at(0) == "firstboot") {
            EXPECT_EQ(call, (std::vector<std::string>{"firstboot", "-y", "-r"}));
            ++resets;
        }
        EXPECT_NE(call.at(0), "reboot");
    }
    EXPECT_EQ(resets, 1);
}

// The tests below run only inside the sandbox, started by the one above, in this order.
class ConsoleInside : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
        ASSERT_TRUE(pty_.ok());
        ASSERT_TRUE(pty_.spawn({TV_TARNVALE}));
    }
    void TearDown() override {
        if (HasFailure()) ADD_FAILURE() << "terminal so far:\n" << pty_.transcript();
    }
    // Waits for the main menu's last item, then sends `keys`.
    void fromMenu(const std::string& keys) {
        ASSERT_TRUE(pty_.expect("q\u3001QUIT"));
        pty_.send(keys);
    }

    testsupport::Pty pty_;
};

TEST_F(ConsoleInside, DISABLED_A_LanAddressWanAccessAndResetRefused) {
    ASSERT_TRUE(pty_.expect("Console:"));
    fromMenu(kDown + kEnter);
    ASSERT_TRUE(pty_.expect("Console: 1\u3001Change LAN IP"));
    ASSERT_TRUE(pty_.expect("IP: "));
    pty_.send("300.1.1.1");
    ASSERT_TRUE(pty_.expect(">> IP Invalid"));
    pty_.send(kEnter + repeat(kBackspace, 9) + "192.168.9.1" + kEnter);
    ASSERT_TRUE(pty_.expect("IP: 192.168.9.1\r\n"));
    pty_.send("255.0.255.0" + kEnter);
    ASSERT_TRUE(pty_.expect(">> MASK Invalid"));
    pty_.send(repeat(kBackspace, 11) + "255.255.0.0" + kEnter);
    ASSERT_TRUE(pty_.expect("MASK(eg. 255.255.255.0): 255.255.0.0\r\n"));
    ASSERT_TRUE(pty_.expect("OK ip= 192.168.9.1 mask= 255.255.0.0\r\n"));

    // With a WAN the menu has five items: the WAN access is the third.
    fromMenu(kDown + kDown + kEnter);
    ASSERT_TRUE(pty_.expect("Console: 2\u3001Allow WAN Access"));
    ASSERT_TRUE(pty_.expect("NO"));
    pty_.send(kEnter);
    ASSERT_TRUE(pty_.expect("may cause security risks: OK, Continue\r\n"));
    ASSERT_TRUE(pty_.expect("OK\r\n"));

    fromMenu(kUp + repeat(kDown, 6) + kUp + kEnter);
    ASSERT_TRUE(pty_.expect("Console: 4\u3001Reset"));
    ASSERT_TRUE(pty_.expect("NO"));
    pty_.send(kDown + kEnter);
    EXPECT_EQ(pty_.wait(), 0);
    pty_.drain();
    EXPECT_THAT(pty_.transcript(), Not(HasSubstr("Reseting")));
    EXPECT_THAT(pty_.transcript(), Not(HasSubstr("run command failed")));
}

TEST_F(ConsoleInside, DISABLED_B_CtrlCInTheMainMenu) {
    fromMenu("\x03");
    EXPECT_EQ(pty_.wait(), 255);
    pty_.drain();
    EXPECT_THAT(pty_.transcript(), Not(HasSubstr("run command failed")));
    EXPECT_THAT(pty_.transcript(), Not(HasSubstr("error")));
}

// The demo's interface dump is empty: the listing fails and ends the console, normally.
TEST_F(ConsoleInside, DISABLED_C_ListingWithoutInterfaces) {
    ASSERT_TRUE(pty_.expect("2\u3001Allow WAN Access"));
    fromMenu(kEnter);
    ASSERT_TRUE(pty_.expect("No interfaces found!\r\nerror: No interfaces found\r\n"));
    EXPECT_EQ(pty_.wait(), 0);
}

TEST_F(ConsoleInside, DISABLED_D_WithoutWanResetConfirmed) {
    // Started before the WAN lost its protocol: leave this one, start another.
    fromMenu("\x03");
    ASSERT_EQ(pty_.wait(), 255);
    std::ofstream("/etc/config/network") << "config interface 'lan'\n\toption proto 'static'\n"
                                            "config interface 'wan'\n\toption device 'eth0'\n";
    testsupport::Pty pty;
    ASSERT_TRUE(pty.spawn({TV_TARNVALE}));
    ASSERT_TRUE(pty.expect("q\u3001QUIT"));
    EXPECT_THAT(pty.transcript(), Not(HasSubstr("Allow WAN Access")));
    // Four items: the reset is the third.
    pty.send(kDown + kDown + kEnter);
    ASSERT_TRUE(pty.expect("Console: 4\u3001Reset"));
    ASSERT_TRUE(pty.expect("NO"));
    pty.send(kEnter);
    ASSERT_TRUE(pty.expect("Reset to factory? will loss all configs: YES\r\nReseting and reboot...\r\n"));
    EXPECT_EQ(pty.wait(), 0);
}

}  // namespace
