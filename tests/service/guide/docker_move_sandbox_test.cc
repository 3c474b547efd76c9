// The Docker data root moved for real in the sandbox: bash, mkdir, ls, rm and cp -a on
// fixture folders under /mnt, the fake uci, findmnt answering from a table and the init
// script a recording stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "service/guide/docker_transfer.h"
#include "support/op_reply.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Sandbox;

// The outer test sets this variable for the copy of the binary it starts, and the inner test skips
// when it is unset. Without that guard, a run with disabled tests switched on would rewrite
// /etc/config/dockerd and work on /mnt of the machine itself.
constexpr const char* kInside = "TV_DOCKER_MOVE_INSIDE";
const char* kOld = "/mnt/sda1/docker-old";

// Each target folder and what the mount table says of it.
struct Target {
    const char* dir;
    const char* fstype;
    const char* mountTarget;
};
// The inner test has a case for each folder listed here, and its findmnt call is answered from
// this table. In "mounted" the folder is its own mount point, unlike its neighbours under
// /mnt/sdb1, while "ram" and "system" differ by file system type.
const Target kTargets[] = {
    {"/mnt/sdb1/empty", "ext4", "/mnt/sdb1"},     {"/mnt/sdb1/new/docker", "ext4", "/mnt/sdb1"},
    {"/mnt/sdb1/keep", "ext4", "/mnt/sdb1"},      {"/mnt/sdb1/forced", "ext4", "/mnt/sdb1"},
    {"/mnt/sdb1/overwrite", "ext4", "/mnt/sdb1"}, {"/mnt/sdb1/mounted", "ext4", "/mnt/sdb1/mounted"},
    {"/mnt/sdb1/ram", "tmpfs", "/mnt/sdb1/ram"},  {"/mnt/sdb1/system", "overlay", "/"},
};

void writeFile(testsupport::FixtureTree& tree, const std::string& path, const char* text, unsigned mode) {
    tree.write(path, text, mode);
    ::chmod(tree.path(path).c_str(), mode);  // past the umask
}

TEST(DockerMoveSandbox, CopiesAndRefusals) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    auto& tree = sb.fixture();
    tree.write("/etc/config/dockerd", "config globals 'globals'\n\toption data_root '/mnt/sda1/docker-old'\n");
    // The old root holds what a careless copy would lose: a hidden file, which a plain * glob
    // misses, modes other than the defaults on a file and a folder, and a relative symlink that
    // must stay a link.
    writeFile(tree, std::string(kOld) + "/.hidden", "h", 0600);
    writeFile(tree, std::string(kOld) + "/image/layer", "l", 0640);
    ::chmod(tree.path(std::string(kOld) + "/image").c_str(), 0710);
    tree.symlink("image/layer", std::string(kOld) + "/current");
    tree.mkdir("/mnt/sdb1/empty");
    // Each full folder starts with the single file "mine", so its listing afterwards tells whether
    // the folder was left alone or replaced by the copy.
    for (const char* full : {"keep", "forced", "overwrite", "mounted"})
        writeFile(tree, std::string("/mnt/sdb1/") + full + "/mine", "m", 0644);
    tree.mkdir("/mnt/sdb1/ram");
    tree.mkdir("/mnt/sdb1/system");
    for (const auto& t : kTargets) {
        sb.answer("findmnt", std::vector<std::string>{"-T", t.dir, "-o", "SOURCE,FSTYPE,TARGET", "-J"},
                  {std::string(R"({"filesystems":[{"source":"/dev/sdb1","fstype":")") + t.fstype + R"(","target":")" +
                   t.mountTarget + "\"}]}\n"});
    }
    // The overlay is on sda3 and the old root on sda1, while the targets report sdb1, so no target
    // is refused for sharing a device with either.
    sb.answer("findmnt", std::vector<std::string>{"-T", "/overlay", "-o", "SOURCE"}, {"SOURCE\n/dev/sda3\n"});
    sb.answer("findmnt", std::vector<std::string>{"-T", kOld, "-o", "SOURCE"}, {"SOURCE\n/dev/sda1\n"});
    sb.addTool("/etc/init.d/dockerd", Sandbox::fakeDirs().back() + "/stand-in");
    sb.setEnv(kInside, "1");
    // The test binary runs itself again inside the sandbox, so the code under test meets the
    // fixture folders at their real absolute paths.
    auto self = fs::read_symlink("/proc/self/exe").string();
    auto r = sb.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=DockerMoveSandbox.DISABLED_Inside"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Exit status 0 is not enough: gtest also returns it when the filter matches nothing or the
    // test was skipped. Only a test that ran to its end is counted as passed.
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 1 test")) << r.out << r.err;
    EXPECT_EQ(sb.unanswered(), std::vector<std::vector<std::string>>{});
    int restarts = 0;
    for (const auto& call : sb.calls()) restarts += call == std::vector<std::string>{"dockerd", "restart"};
    // The four are "empty", "new/docker", "forced" and "overwrite", the cases marked as moved in
    // the inner test. The warning and the three refusals must not restart anything.
    EXPECT_EQ(restarts, 4) << "once per move that went through";
}

// Every entry below `dir`: its path, type, mode and content or link target, in name order.
std::string describe(const std::string& dir) {
    // A missing folder reads "(none)" and an existing empty one reads as an empty string, so the
    // refused "ram" and "system" cases also show that their folders still exist.
    if (!fs::exists(dir)) return "(none)";
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // lstat describes a link itself instead of the file it points to, which is why "/current"
        // is listed with mode 777 and not with the 640 of its target.
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        // Cutting off `dir` leaves a path with its leading slash, so listings of the old root and
        // of a target can be compared directly. The mask drops the file type bits:
        // /mnt/sdb1/keep/mine becomes "/mine 644".
        std::string line = e.path().string().substr(dir.size()) + fmt::format(" {:o}", st.st_mode & 07777);
        if (S_ISLNK(st.st_mode)) {
            line += " -> " + fs::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path());
            line += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        lines.push_back(line);
    }
    // Directory iteration has no set order. Sorting whole lines puts "/image 710" before
    // "/image/layer 640 l", because a space sorts before a slash.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string storedRoot() {
    std::ifstream in("/etc/config/dockerd");
    std::string text(std::istreambuf_iterator<char>(in), {});
    auto at = text.find("data_root '");
    // The searched text "data_root '" is 11 characters long, so the value starts at `at + 11` and
    // runs to the next quote. If the option is missing, the whole file is returned and shows up in
    // the failed comparison.
    return at == std::string::npos ? text : text.substr(at + 11, text.find('\'', at + 11) - at - 11);
}

TEST(DockerMoveSandbox, DISABLED_Inside) {
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    const std::string copied = "/.hidden 600 h\n/current 777 -> image/layer\n/image 710\n/image/layer 640 l\n";
    const std::string mine = "/mine 644 m\n";
    const std::string warn = R"({"result":{"emptyPathWarning":true,"path":"/mnt/sdb1/keep"}})";
    struct Case {
        const char* dir;
        const char* flags;
        std::string want;
        std::string contents;  // of the target afterwards
        bool moved;            // the stored root is the target now
    };
    const Case cases[] = {
        {"/mnt/sdb1/empty", "", "{}", copied, true},
        {"/mnt/sdb1/new/docker", "", "{}", copied, true},
        {"/mnt/sdb1/keep", R"(,"overwriteDir":true)", warn, mine, false},
        {"/mnt/sdb1/forced", R"(,"force":true)", "{}", mine, true},
        {"/mnt/sdb1/overwrite", R"(,"force":true,"overwriteDir":true)", "{}", copied, true},
        {"/mnt/sdb1/mounted", R"(,"force":true,"overwriteDir":true)",
         "error: 路径不合法，不能在系统目录或者mnt根目录上", mine, false},
        {"/mnt/sdb1/ram", "", "error: 路径不合法，不能在系统目录或者mnt根目录上", "", false},
        {"/mnt/sdb1/system", "", "error: 路径不合法，不能在系统目录或者mnt根目录上", "", false},
    };
    const std::string old = describe(kOld);
    // The copies are judged against `copied`, so the fixture has to match it first; an assert
    // stops here if a mode or the link was not set up as expected.
    ASSERT_EQ(old, copied);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // A case that moves the root leaves its target stored. Without this reset, the next case
        // would take that target as the old root and copy from there.
        std::ofstream("/etc/config/dockerd") << "config globals 'globals'\n\toption data_root '" << kOld << "'\n";
        testsupport::Body body(std::string(R"({"path":")") + c.dir + "\"" + c.flags + "}");
        EXPECT_EQ(testsupport::reply(service::GuideDockerTransfer(platform::Context::background(), body)), c.want);
        EXPECT_EQ(describe(c.dir), c.contents);
        EXPECT_EQ(storedRoot(), c.moved ? c.dir : kOld);
        EXPECT_EQ(describe(kOld), old) << "the old root is copied, never changed";
    }
}

}  // namespace
