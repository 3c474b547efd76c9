// The stand-ins record each call, word for word, instead of changing the
// machine, and answer with the status and output a test asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

using Calls = std::vector<std::vector<std::string>>;

TEST(StandInTest, RecordsCallsInsteadOfRunningTheTool) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    std::string script = "reboot -f && poweroff && ip link set lan up && firstboot -y && echo still-here";
    Calls want{{"reboot", "-f"}, {"poweroff"}, {"ip", "link", "set", "lan", "up"}, {"firstboot", "-y"}};
    // The machine's own copies answer by absolute path too.
    for (const char* real : {"/usr/sbin/reboot", "/sbin/mkfs.ext4", "/usr/bin/dd"}) {
        // A path missing here is skipped in both script and want, so the expected list stays in
        // step with what this machine can run.
        if (!fs::exists(real)) continue;
        script += std::string("; ") + real + " /dev/sda";
        // The call is logged under the file's base name, without its folder: /sbin/mkfs.ext4
        // /dev/sda is expected as mkfs.ext4, /dev/sda. Entries are added in loop order, because
        // calls() is compared in order.
        want.push_back({fs::path(real).filename().string(), "/dev/sda"});
    }
    auto r = sb.shell(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "still-here\n");
    EXPECT_EQ(sb.calls(), want);
}

TEST(StandInTest, RecordsTheRoutersServiceAndPackageTools) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    // smbpasswd takes its passwords on standard input: that is recorded too.
    std::string script =
        "service samba restart && killall -HUP dnsmasq && udhcpc -i wan -q && block mount && "
        "useradd -M share && printf 'pw\\npw\\n' | smbpasswd -a -s share && opkg install x && apk add x && "
        "mount /dev/sda1 /mnt && umount /mnt";
    Calls want{{"service", "samba", "restart"}, {"killall", "-HUP", "dnsmasq"},
               {"udhcpc", "-i", "wan", "-q"},   {"block", "mount"},
               {"useradd", "-M", "share"},      {"smbpasswd", "-a", "-s", "share"},
               {"opkg", "install", "x"},        {"apk", "add", "x"},
               {"mount", "/dev/sda1", "/mnt"},  {"umount", "/mnt"}};
    // The machine's own copies are masked.
    for (const char* real : {"/usr/sbin/service", "/usr/sbin/useradd", "/usr/bin/mount", "/usr/bin/killall"}) {
        if (!fs::exists(real)) continue;
        // Joined with &&, unlike the ; of the test above, so a masked copy that failed would end
        // the chain and show up in the status check below.
        script += std::string(" && ") + real + " -x";
        want.push_back({fs::path(real).filename().string(), "-x"});
    }
    auto r = sb.shell(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.calls(), want);
    auto logged = sb.loggedCalls();
    // Entry 5 is smbpasswd, the sixth command of the script. printf turns the two \n escapes into
    // real line breaks, and the log has to give them back.
    EXPECT_EQ(logged[5].input, "pw\npw\n");
    // Entry 4 is useradd, which had nothing piped to it: nullopt means no input was recorded.
    EXPECT_EQ(logged[4].input, std::nullopt);
}

TEST(StandInTest, ArgumentsSurviveTheLogWordForWord) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    // These words strain the log's quoting: blanks, line breaks, control bytes, quotes, a trailing
    // backslash, a byte that is not valid UTF-8, and text such as $(reboot) that a shell would
    // expand if it were ever evaluated.
    const std::vector<std::string> words{
        "",   "a b",  "it's", "x\ny", "\t\x1b\x01\x7f", "\xc3\xa9", "$(reboot)", "a\\b",  "~x",
        "#c", "\xff", "--",   "'",    "\"q\"",          "$'x'",     "tail\\",    "a=b,c", "\xe4\xb8\xad",
    };
    std::vector<std::string> argv{"dd"};
    argv.insert(argv.end(), words.begin(), words.end());
    // The words go in as an argument list, not as shell text, so this test needs no quoting of its
    // own and a difference can only arise on the way into or out of the log.
    auto r = sb.run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sb.calls(), Calls{argv});
}

TEST(StandInTest, AnswersWithTheStatusAndOutputAsked) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    std::ofstream(sb.state() + "/smart.txt") << "SMART overall-health self-assessment test result: PASSED\n";
    // The variable's suffix is the tool's name in capitals with the dot as an underscore:
    // mkfs.ext4 becomes MKFS_EXT4.
    sb.setEnv("TV_FAKE_STATUS_MKFS_EXT4", "3");
    sb.setEnv("TV_FAKE_OUT_SMARTCTL", sb.state() + "/smart.txt");
    auto r = sb.shell("mkfs.ext4 /dev/sda1; echo \"mkfs=$?\"; smartctl -H /dev/sda; echo \"smartctl=$?\"; mdadm -D");
    // The script's status is that of its last command, mdadm, which has no variable set and so
    // answers 0 and prints nothing.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "mkfs=3\nSMART overall-health self-assessment test result: PASSED\nsmartctl=0\n");
    EXPECT_EQ(sb.calls(), (Calls{{"mkfs.ext4", "/dev/sda1"}, {"smartctl", "-H", "/dev/sda"}, {"mdadm", "-D"}}));
}

TEST(StandInTest, LogLinesSplitAsBashQuotedThem) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"dd", {"dd"}},
        {"dd '' a\\ b", {"dd", "", "a b"}},
        {"ip $'x\\ny' $'\\t\\E\\001\\177'", {"ip", "x\ny", "\t\x1b\x01\x7f"}},
        {"ip $'\\303\\251\\377' it\\'s", {"ip", "\xc3\xa9\xff", "it's"}},
        {"wifi  up  ", {"wifi", "up"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitLoggedWords(c.line), c.words) << c.line;

    // A recorded input follows a bare <<<; a quoted one is an argument.
    struct InputCase {
        std::string line;
        std::vector<std::string> words;
        std::optional<std::string> input;
    };
    const std::vector<InputCase> inputs{
        {"smbpasswd -s <<< $'pw\\npw\\n'", {"smbpasswd", "-s"}, "pw\npw\n"},
        {"df <<< ''", {"df"}, ""},
        {"df \\<\\<\\< $'a\\n <<< b'", {"df", "<<<", "a\n <<< b"}, std::nullopt},
    };
    for (const auto& c : inputs) {
        auto call = parseLoggedCall(c.line);
        // In the last case the escaped \<\<\< stays a word, and the <<< inside the quoted argument
        // does not start an input either.
        EXPECT_EQ(call.words, c.words) << c.line;
        EXPECT_EQ(call.input, c.input) << c.line;
    }
}

}  // namespace
}  // namespace testsupport
