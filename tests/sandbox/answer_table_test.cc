// The answer table: tools whose answers depend on the machine (lsblk, mount,
// smartctl, ...) answer from a table instead, each call recorded with its
// standard input, and a call the table does not know fails loudly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace testsupport {
namespace {

using Words = std::vector<std::string>;

TEST(AnswerTableTest, AnswersFromTheTableAndRecordsEveryCall) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    const std::string lsblk = R"({"blockdevices": [{"name": "sda", "size": 1000204886016, "type": "disk"}]})"
                              "\n";
    sb.answer("lsblk", Words{"--json", "-b"}, {.out = lsblk});
    // The first case that fits wins; a case without arguments fits any call.
    sb.answer("findmnt", Words{"-T", "/overlay", "-o", "SOURCE"}, {.out = "SOURCE\n/dev/sda1\n"});
    sb.answer("findmnt", std::nullopt, {.err = "findmnt: not mounted\n", .status = 1});
    sb.answer("mount", Words{}, {.out = "/dev/sda1 on /mnt/data type ext4 (rw)\n"});
    sb.answer("smartctl", Words{"-H", "/dev/sda"}, {.out = "PASSED\n", .status = 4});
    sb.answer("df", Words{"/dev/sda1"}, {.out = "used\n"});
    // An empty argument and one with blanks are arguments like any other.
    sb.answer("which", Words{"", "a b"}, {.out = "both\n"});

    auto r = sb.shell(
        "lsblk --json -b; findmnt -T /overlay -o SOURCE | sed -n 2p; findmnt -T /rom -o SOURCE; echo \"f=$?\"; "
        "mount; smartctl -H /dev/sda; echo \"s=$?\"; printf 'one\\ntwo\\n' | df /dev/sda1; which '' 'a b'",
        "ignored");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lsblk + "/dev/sda1\nf=1\n/dev/sda1 on /mnt/data type ext4 (rw)\nPASSED\ns=4\nused\nboth\n");
    EXPECT_EQ(r.err, "findmnt: not mounted\n");

    auto calls = sb.loggedCalls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].words, (Words{"lsblk", "--json", "-b"}));
    EXPECT_EQ(calls[0].input, "ignored");  // the shell's own input, which lsblk inherits
    EXPECT_EQ(calls[1].input, "");
    EXPECT_EQ(calls[2].words, (Words{"findmnt", "-T", "/rom", "-o", "SOURCE"}));
    EXPECT_EQ(calls[5].words, (Words{"df", "/dev/sda1"}));
    EXPECT_EQ(calls[5].input, "one\ntwo\n");
    EXPECT_EQ(calls[6].words, (Words{"which", "", "a b"}));
    EXPECT_TRUE(sb.unanswered().empty());
}

TEST(AnswerTableTest, ACallWithoutAnAnswerFailsAndIsListed) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.answer("mount", Words{"/dev/sda1", "/mnt/data"}, {});
    // Called by absolute path too: the machine's own copies are masked.
    std::string script = "mount /dev/sda1 /mnt/data; echo \"a=$?\"; mount /dev/sdb1 /mnt/other; echo \"b=$?\"; ";
    script += "lsblk -J; echo \"c=$?\"; ";
    Words absolute{"mount", "-a"};
    if (fs::exists("/usr/bin/mount")) script += "/usr/bin/mount -a; echo \"d=$?\"";
    auto r = sb.shell(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("a=0\nb=125\nc=125\n"));
    EXPECT_THAT(r.err, HasSubstr("mount: no answer in the table "));
    EXPECT_THAT(r.err, HasSubstr("for: mount /dev/sdb1 /mnt/other\n"));
    EXPECT_THAT(r.err, HasSubstr("lsblk: no answer in the table "));
    std::vector<Words> missing{{"mount", "/dev/sdb1", "/mnt/other"}, {"lsblk", "-J"}};
    if (fs::exists("/usr/bin/mount")) {
        EXPECT_THAT(r.out, HasSubstr("d=125"));
        missing.push_back(absolute);
    }
    EXPECT_EQ(sb.unanswered(), missing);
    EXPECT_EQ(sb.calls().size(), missing.size() + 1);
}

TEST(AnswerTableTest, WithoutATableMountIsTheRecordingStandIn) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    auto r = sb.shell("mount /dev/sda1 /mnt && umount /mnt && echo recorded; type -P lsblk || echo no-lsblk");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "recorded\nno-lsblk\n");
    EXPECT_EQ(sb.calls(), (std::vector<Words>{{"mount", "/dev/sda1", "/mnt"}, {"umount", "/mnt"}}));
}

}  // namespace
}  // namespace testsupport
