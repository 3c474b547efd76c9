// Hostile passwords against the real bash, the fake `uci` and the recording stand-ins, in the
// sandbox: the Samba password arrives intact on smbpasswd's standard input and on no command
// line; the WebDAV and share-user passwords reach the committed configuration intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "service/share/samba_quick_share.h"
#include "service/share/share_users.h"
#include "service/share/webdav_quick_setup.h"
#include "share_machine.h"
#include "support/background.h"
#include "support/sandbox.h"
#include "uci/tree.h"

namespace {

using namespace sharetest;

// Sends passwords full of shell syntax through three services and checks that they stay plain
// data. The outer test prepares a sandbox, then starts this same program in it with a filter for
// the disabled inner test. The inner test calls the services and compares the stored configuration
// with what was sent. Afterwards the outer test reads the sandbox's record of calls to see which
// words and which standard input smbpasswd got. This environment variable tells the inner test
// that it was started that way; without it the test skips itself.
constexpr const char* kInside = "TV_SHARE_HOSTILE_INSIDE";

constexpr const char* kMark = "/tmp/shz";

// Each would make kMark or change its meaning if it escaped its word; all fit in 15 bytes.
// (A value ending in a backslash is one the fake uci's writer cannot keep.)
const char* kHostile[] = {
    "it's",   "say \"hi\"", "$(:>/tmp/shz)", "`:>/tmp/shz`", "a;:>/tmp/shz", "back\\sl\\ash",
    "%s%n%%", "-x",         " lead",         "EOF",          "$HOME",
};

// Ties a user name to the index of its password, so a recorded smbpasswd call can be matched to
// the value it should have received.
std::string user(size_t i) { return "kim" + std::to_string(i); }

TEST(ShareHostileValues, PasswordsArriveIntact) {
    using testsupport::Sandbox;
    REQUIRE_SANDBOX();
    Sandbox sandbox;
    auto& tree = sandbox.fixture();
    tree.write("/etc/config/samba4", kSamba4);
    tree.write("/etc/config/corvisk", kCorvisk);
    tree.write("/etc/config/gowebdav", "config gowebdav 'config'\n\toption listen_port '6086'\n");
    tree.write("/etc/passwd", "root:x:0:0:root:/root:/bin/ash\n");
    tree.write("/etc/samba/smb.conf.template", "[global]\n\tinvalid users = root\n");
    tree.write(
        "/etc/fake-ubus/network.interface/dump.json",
        R"({"interface":[{"interface":"wan","proto":"dhcp","ipv4-address":[{"address":"198.51.100.7","mask":24}],)"
        R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"198.51.100.1"}]}]})");
    for (const char* init : {"/etc/init.d/samba4", "/etc/init.d/gowebdav", "/etc/init.d/corvisk"})
        sandbox.addTool(init, Sandbox::fakeDirs().back() + "/stand-in");
    sandbox.setEnv(kInside, "1");
    auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The inner test's DISABLED_ prefix keeps it out of normal runs, so the flag is needed besides
    // the filter.
    auto r =
        sandbox.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=ShareHostileValues.DISABLED_Inside"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Status 0 is not enough: a run that skips its test exits with 0 too. This line shows that the
    // one test ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;

    size_t smbpasswd = 0;
    for (const auto& call : sandbox.loggedCalls()) {
        for (size_t i = 0; i < std::size(kHostile); ++i) {
            // Checks the words of all recorded calls, not just smbpasswd, since a command line can
            // be read by other processes.
            for (const auto& word : call.words) EXPECT_EQ(word.find(kHostile[i]), std::string::npos) << word;
        }
        if (call.words.at(0) != "smbpasswd") continue;
        // Calls are expected in the order the inner loop made them, so the n-th smbpasswd call
        // belongs to the n-th password. The assertion below keeps a surplus call from reading past
        // the array.
        size_t i = smbpasswd++;
        ASSERT_LT(i, std::size(kHostile));
        EXPECT_EQ(call.words, (Lines{"smbpasswd", "-a", "-s", user(i)}));
        EXPECT_EQ(call.input, std::string(kHostile[i]) + "\n" + kHostile[i] + "\n");
    }
    EXPECT_EQ(smbpasswd, std::size(kHostile));
    for (const char* pw : kHostile) {
        // Values of up to three characters, such as -x and EOF, are left out because they can turn
        // up in ordinary output.
        if (std::string_view(pw).size() > 3) {
            EXPECT_EQ(r.out.find(pw), std::string::npos) << "a password reached the log";
        }
    }
}

// Runs only inside the sandbox, started by the test above.
TEST(ShareHostileValues, DISABLED_Inside) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    for (size_t i = 0; i < std::size(kHostile); ++i) {
        const std::string pw = kHostile[i];
        SCOPED_TRACE(json(pw));
        // The password passes through json() so that its quotes and backslashes survive the
        // request body and the service receives the exact text.
        Body samba(R"({"shareName":"s)" + std::to_string(i) + R"(","rootPath":"/mnt/a","username":")" + user(i) +
                   R"(","password":)" + json(pw) + "}");
        EXPECT_EQ(reply(service::NasServiceSambaCreate(kBg, samba)).find("error"), std::string::npos);

        Body webdav(R"({"rootPath":"/mnt/a","username":"w","password":)" + json(pw) + "}");
        EXPECT_EQ(reply(service::NasServiceWebdavCreate(kBg, webdav)).find("error"), std::string::npos);
        (void)uci::LoadConfig("gowebdav", true);
        // Checked in each round, because all rounds write the same section and the next one
        // replaces the password.
        EXPECT_EQ(uci::GetLast("gowebdav", "config", "password"), pw);

        Body shareUser(R"({"userName":"u)" + std::to_string(i) + R"(","password":)" + json(pw) + "}");
        EXPECT_EQ(reply(service::ShareUserCreate(kBg, shareUser)), "ok");
        (void)uci::LoadConfig("corvisk", true);
        // Index -1 is the last user section, the one just added behind those of kCorvisk.
        EXPECT_EQ(uci::GetLast("corvisk", "@user[-1]", "password"), pw);
    }
    (void)uci::LoadConfig("samba4", true);
    // One more than the passwords, for the share music that kSamba4 already holds.
    EXPECT_EQ(uci::GetSections("samba4", "sambashare")->size(), std::size(kHostile) + 1);
    // Has to be checked in here, since the path would be made in the sandbox, where the scripts
    // ran.
    EXPECT_FALSE(std::filesystem::exists(kMark)) << "a password ran as shell text";
}

}  // namespace
