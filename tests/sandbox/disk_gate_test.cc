// Disk images: the real dd, parted and mkfs.ext4 run inside the sandbox, on
// its own image files only; anything else is refused before the tool starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "support/sandbox.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace testsupport {
namespace {

// Runs each command inside one sandbox; gives back "status|first line of standard error".
std::vector<std::string> outcomes(const Sandbox& sb, const std::vector<std::string>& commands) {
    std::string script;
    for (const auto& c : commands) script += c + " >/dev/null 2>/tmp/err; echo \"$?|$(head -n 1 /tmp/err)\"; ";
    auto r = sb.shell(script);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(DiskGateTest, RefusesEveryDeviceButTheSandboxsImages) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.addDisk("sdx", "8M");
    struct Case {
        std::string command;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {"dd if=/dev/zero of=/dev/sda bs=4096 count=1", "dd: /dev/sda is no disk image of this sandbox"},
        {"dd if=/dev/sda of=/tmp/copy", "dd: /dev/sda is no disk image"},
        {"dd if=/dev/zero of=/dev/full count=1", "dd: /dev/full is a device, not a disk image"},
        // A link that leads to a device is judged by where it leads.
        {"ln -s /dev/full /tmp/disk && dd if=/dev/zero of=/tmp/disk count=1", "dd: /tmp/disk is a device"},
        {"parted /dev/nonexistent-blockdev print", "parted: /dev/nonexistent-blockdev is no disk image"},
        {"parted -s -m -a optimal /dev/null print", "parted: /dev/null is a device"},
        {"parted </dev/null", "parted: no device named"},
        {"parted --li /dev/sdx", "parted: -l lists every disk of the machine"},
        {"parted -s /dev/sdx select /dev/sda", "parted: select would switch to another device"},
        // The device is the first operand, wherever the options stand.
        {"parted --align optimal /dev/sda -s print", "parted: /dev/sda is no disk image"},
        {"mkfs.ext4 -F /dev/sda", "mkfs.ext4: /dev/sda is no disk image"},
        {"mkfs.ext4 -F -L data /dev/zero", "mkfs.ext4: /dev/zero is a device"},
        {"touch /tmp/plain.img && mkfs.ext4 -F /tmp/plain.img", "mkfs.ext4: /tmp/plain.img is not under /dev"},
        {"mkfs.ext4 -F -J device=/dev/sda /dev/sdx", "mkfs.ext4: device=/dev/sda names a journal device"},
    };
    std::vector<std::string> commands;
    for (const auto& c : cases) commands.push_back(c.command);
    auto got = outcomes(sb, commands);
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THAT(got[i], StartsWith("125|disk gate: refusing ")) << cases[i].command;
        EXPECT_THAT(got[i], HasSubstr(cases[i].refusal)) << cases[i].command;
    }
    // Each call is recorded, refused or not.
    EXPECT_EQ(sb.calls().size(), cases.size());
}

TEST(DiskGateTest, RunsTheRealToolsOnTheImages) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.addDisk("sdx", "64M");
    sb.addDisk("sdy", "16M");
    // The forms the disk code runs: wipe, label, a partition over the rest, a file system
    // on a whole device; the table is read back in parted's machine form.
    auto r = sb.shell(
        "stat -c '%F %s %b' /dev/sdx; "
        "dd if=/dev/zero of=/dev/sdx bs=4096 count=8192 2>/dev/null && parted -a optimal -s /dev/sdx mklabel gpt && "
        "parted -a opt /dev/sdx mkpart primary ext4 16M 100% </dev/null >/dev/null && "
        "printf 'ok\\nfix\\n' | parted ---pretend-input-tty /dev/sdx print >/dev/null && "
        "parted -s -m /dev/sdx unit s print && "
        "mkfs.ext4 -F -q /dev/sdy && parted -s -m /dev/sdy unit s print");
    ASSERT_EQ(r.status, 0) << r.err;
    // A sparse regular file: 64 MiB long, no block written before the tools ran.
    EXPECT_EQ(r.out,
              "regular file 67108864 0\n"
              "BYT;\n/dev/sdx:131072s:file:512:512:gpt::;\n1:31250s:131038s:99789s::primary:;\n"
              "BYT;\n/dev/sdy:32768s:file:512:512:loop::;\n1:0s:32767s:32768s:ext4::;\n");
    // parted's alignment warning only: udev has nothing to settle here.
    EXPECT_THAT(r.err, Not(HasSubstr("udevadm")));
    EXPECT_EQ(sb.calls().size(), 7u);
    EXPECT_EQ(sb.calls()[5], (std::vector<std::string>{"mkfs.ext4", "-F", "-q", "/dev/sdy"}));
}

TEST(DiskGateTest, NoProcessInsideCanMakeADeviceNode) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    auto r = sb.shell("grep CapBnd /proc/self/status | cut -f2");
    ASSERT_EQ(r.status, 0) << r.err;
    const unsigned long long bounding = std::stoull(r.out, nullptr, 16);
    constexpr int kCapMknod = 27;
    EXPECT_EQ(bounding & (1ULL << kCapMknod), 0u) << r.out;
}

}  // namespace
}  // namespace testsupport
