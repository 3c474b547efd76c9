// Docker on the guide: status, switch, and the move's refusals through the recording
// executor (the copies themselves run for real in docker_move_sandbox_test.cc).
#include "service/guide/docker_transfer.h"

#include <gtest/gtest.h>

#include "service/guide/docker_status.h"
#include "service/storage/recorded_machine.h"
#include "support/background.h"
#include "support/op_reply.h"

namespace {

using testsupport::Body;
using testsupport::FakeExecutor;
using testsupport::Reply;
using testsupport::reply;

using testsupport::kBg;

// Whether Docker is installed is read from the output of "which dockerd": the script itself
// succeeds in the first case too, but prints a blank line. The later cases get past that step and
// depend on the recorded data root and inventory.
TEST(DockerStatus, NotInstalledStoredRootAndWarning) {
    testsupport::FixtureTree tree;
    const std::string overlayDisk =
        R"({"blockdevices":[{"name":"sda","size":1258291200,"type":"disk","path":"/dev/sda","pttype":"gpt",)"
        R"("children":[{"name":"sda2","mountpoint":"/overlay","size":1073741824,"type":"part","fstype":"ext4",)"
        R"("path":"/dev/sda2"}]}]})";
    struct Case {
        const char* name;
        const char* which;
        storagetest::Recorded r;
        std::string want;
    };
    // In the overlay case the data root and /overlay both resolve to /dev/sda2, which brings the
    // system warning next to the normal status. An unreadable data root or a failing inventory
    // gives an error instead of a partial status.
    const Case cases[] = {
        {"not installed", "\n", {}, R"({"result":{"status":"not installed"}})"},
        {"no data root stored", "/usr/bin/dockerd\n", {}, "error: exit status 1"},
        {"the root on the system's overlay",
         "/usr/bin/dockerd\n",
         {.lsblk = overlayDisk,
          .bootSources = {{"/overlay", "/dev/sda2"}, {"/", "overlayfs:/overlay"}},
          .dataRoot = "/opt/docker/",
          .dataRootSources = {{"/opt/docker/", "/dev/sda2"}}},
         std::string(R"({"result":{"errorInfo":")") + service::kDockerRootOnSystem +
             R"(","path":"/opt/docker/","status":"stopped"}})"},
        {"the inventory fails",
         "/usr/bin/dockerd\n",
         {.lsblkStatus = 1, .dataRoot = "/opt/docker", .dataRootSources = {{"/opt/docker", "/dev/sda2"}}},
         "error: exit status 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onScript("which dockerd", Reply{c.which});
        storagetest::install(fake, c.r);
        EXPECT_EQ(reply(service::GuideGetDockerStatus(kBg)), c.want);
    }
}

TEST(DockerSwitch, StartsOrStops) {
    // An empty script stands for a body that must be turned away before anything runs. The "{}"
    // case shows that a missing `enable` counts as false and therefore stops Docker.
    const std::tuple<const char*, const char*, int, const char*> cases[] = {
        {R"({"enable":true})", "/etc/init.d/dockerd start", 0, "ok"},
        {R"({"enable":false})", "/etc/init.d/dockerd stop", 0, "ok"},
        {R"({"enable":true})", "/etc/init.d/dockerd start", 1, "error: docker启动失败"},
        {"{}", "/etc/init.d/dockerd stop", 1, "error: docker停止失败"},
        {R"({"enable":"yes"})", "", 0,
         "error: json: cannot unmarshal string into Go struct field GuideDockerSwitchRequest.enable of type bool"},
    };
    for (const auto& [body, script, status, want] : cases) {
        SCOPED_TRACE(body);
        FakeExecutor fake;
        fake.onScript(script, Reply{.status = status});
        Body b(body);
        EXPECT_EQ(reply(service::GuideDockerSwitch(kBg, b)), want);
        // `*script` is the first character of the expected script, zero for the empty string, so
        // the wrongly typed body expects no script and the others exactly one.
        EXPECT_EQ(fake.scripts().size(), *script ? 1u : 0u);
    }
}

const char* kGetRoot = "uci get dockerd.globals.data_root";

// The mount table of a router with the old root on sda4 (the overlay's device is sda3).
struct MountTable {
    // The defaults describe an acceptable target: ext4, on a device other than the overlay's sda3
    // and the old root's sda4, and below its mount point. A case changes just the field that
    // should cause its refusal.
    std::string fstype = "ext4";
    std::string source = "/dev/sdb1";
    std::string target = "/mnt/sdb1";
    Reply findmnt;  // set: findmnt's answer as it is
};

// Answers the scripts that concern the target's mount. The path is put between plain single
// quotes, so this helper suits only paths that contain no single quote themselves.
void answerMounts(FakeExecutor& fake, const std::string& path, const MountTable& m) {
    // The target folder is made before its mount is looked up, so a refusal over file system or
    // device may leave a new empty folder behind, though no data has been copied or removed.
    fake.onScript("[ -d '" + path + "' ] || mkdir -p '" + path + "'", Reply{});
    // A reply with no output and status 0 counts as not set, and the JSON is then built from the
    // fields. A case that needs a bad answer must give some output or a failing status, as "{" and
    // status 1 do below.
    fake.onScript("findmnt -T '" + path + "' -o SOURCE,FSTYPE,TARGET -J",
                  m.findmnt.out.empty() && m.findmnt.status == 0
                      ? Reply{R"({"filesystems":[{"source":")" + m.source + R"(","fstype":")" + m.fstype +
                              R"(","target":")" + m.target + R"("}]})" + "\n"}
                      : m.findmnt);
    fake.onScript("set -o pipefail; findmnt -T '/overlay' -o SOURCE|sed -n 2p", Reply{"/dev/sda3\n"});
    fake.onScript("set -o pipefail; findmnt -T '/opt/docker' -o SOURCE|sed -n 2p", Reply{"/dev/sda4\n"});
}

// Each case spoils one input of an otherwise valid move. The expected text therefore also tells
// which check refused it.
TEST(DockerTransfer, RefusalsChangeNothing) {
    const std::string bad = "error: 路径错误，请输入绝对路径";
    const std::string badOld = "error: 原docker根目录不存在或不是绝对路径";
    struct Case {
        const char* name;
        std::string path;
        Reply root;
        // The answer to the folder test on /opt/docker, used where the stored root is that path.
        // It is independent of the mount table, which describes the target.
        bool oldIsDir;
        MountTable mounts;
        std::string want;
    };
    // The comparison with the current root comes first: "/opt/docker/" is refused as the same
    // folder although it ends in a slash and the old root is reported as no folder. Either fault
    // would otherwise bring a different text.
    const Case cases[] = {
        {"the current root", "/opt/docker", Reply{"/opt/docker\n"}, true, {}, "error: 不能选择同一个目录"},
        {"the current root before any other check",
         "/opt/docker/",
         Reply{"/opt/docker/\n"},
         false,
         {},
         "error: 不能选择同一个目录"},
        {"no root stored",
         "/mnt/sdb1/docker",
         Reply{.err = "uci: Entry not found", .status = 1},
         true,
         {},
         "error: exit status 1"},
        {"an empty root would copy the whole file system", "/mnt/sdb1/docker", Reply{"\n"}, true, {}, badOld},
        {"a relative root", "/mnt/sdb1/docker", Reply{"opt/docker\n"}, true, {}, badOld},
        {"a root that is no folder", "/mnt/sdb1/docker", Reply{"/opt/docker\n"}, false, {}, badOld},
        {"a relative target", "mnt/sdb1/docker", Reply{"/opt/docker\n"}, true, {}, bad},
        {"a target that climbs", "/mnt/sdb1/../../etc", Reply{"/opt/docker\n"}, true, {}, bad},
        {"a trailing slash", "/mnt/sdb1/docker/", Reply{"/opt/docker\n"}, true, {}, bad},
        {"a doubled slash", "/mnt//sdb1", Reply{"/opt/docker\n"}, true, {}, bad},
        {"the root folder", "/", Reply{"/opt/docker\n"}, true, {}, bad},
        {"a line break", "/mnt/sdb1/a\nb", Reply{"/opt/docker\n"}, true, {}, bad},
        {"findmnt fails",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.findmnt = Reply{.status = 1}},
         "error: exit status 1"},
        {"findmnt says nothing",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.findmnt = Reply{R"({"filesystems":[]})"}},
         "error: 路径信息获取失败"},
        {"findmnt's answer does not decode",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.findmnt = Reply{"{"}},
         "error: unexpected end of JSON input"},
        {"on tmpfs",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.fstype = "tmpfs"},
         "error: 路径不合法，不能在系统目录或者mnt根目录上"},
        {"on the overlay",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.fstype = "overlay"},
         "error: 路径不合法，不能在系统目录或者mnt根目录上"},
        {"on ntfs",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.fstype = "ntfs"},
         "error: 路径不合法，不能在ntfs分区的目录上"},
        {"on the overlay's device",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.source = "/dev/sda3"},
         "error: 路径不合法，不能在系统目录上"},
        {"on the old root's device",
         "/mnt/sdb1/docker",
         Reply{"/opt/docker\n"},
         true,
         {.source = "/dev/sda4"},
         "error: 不能选择原docker根目录所在分区"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onScript(kGetRoot, c.root);
        fake.onScript("[ -d '/opt/docker' ] && echo true || echo false", Reply{c.oldIsDir ? "true\n" : "false\n"});
        answerMounts(fake, c.path, c.mounts);
        // Marshalling the path keeps the body valid JSON when the path holds a line break, so the
        // refusal comes from the path check and not from decoding. Both flags are set, so no
        // refusal here can be put down to a missing consent.
        Body b(R"({"path":)" + platform::json::marshal(c.path).value() + R"(,"force":true,"overwriteDir":true})");
        EXPECT_EQ(reply(service::GuideDockerTransfer(kBg, b)), c.want);
        for (const auto& s : fake.scripts()) {
            EXPECT_FALSE(s.starts_with("cp ") || s.starts_with("rm ") || s.starts_with("uci set")) << s;
        }
    }
}

// A full target that is itself a mount point is never removed; the copy branches are
// asserted line for line here, and for real in the sandbox.
TEST(DockerTransfer, BranchesOfATarget) {
    // The "/." at the end of the source copies what is inside the folder, hidden entries included.
    // Naming the folder alone would create /mnt/sdb1/docker/docker, since the target already
    // exists.
    const std::string copy = "cp -a '/opt/docker/.' '/mnt/sdb1/docker/'";
    // With set -e, a failing uci set or commit ends the script before the restart, so Docker is
    // not restarted on settings that were not stored.
    const std::string restart =
        "set -e\nuci set dockerd.globals.data_root='/mnt/sdb1/docker'\nuci commit dockerd\n/etc/init.d/dockerd "
        "restart\n";
    struct Case {
        const char* name;
        const char* flags;
        const char* isDir;
        // The number of entries that ls and wc report. It is empty for a folder that does not
        // exist, where the count is not taken at all and one script fewer runs.
        const char* count;
        std::string target;  // findmnt's TARGET
        // The scripts expected after the checks, in order. An empty list means the request ended
        // without changing anything.
        std::vector<std::string> tail;
        std::string want;
    };
    // The flags matter only for a folder with entries. Force alone switches the root to what is
    // already there and copies nothing; with overwriteDir the folder is removed, made again and
    // filled; overwriteDir without force only returns the warning. In the last case TARGET equals
    // the path, and the refusal comes before the rm.
    const Case cases[] = {
        {"a new folder",
         "",
         "false",
         "",
         "/mnt/sdb1",
         {"set -e\nmkdir -p '/mnt/sdb1/docker'\n" + copy + "\n", restart},
         "{}"},
        {"an empty folder", "", "true", "0", "/mnt/sdb1", {copy, restart}, "{}"},
        {"a full folder without force",
         R"(,"overwriteDir":true)",
         "true",
         "3",
         "/mnt/sdb1",
         {},
         R"({"result":{"emptyPathWarning":true,"path":"/mnt/sdb1/docker"}})"},
        {"force alone: used as it is", R"(,"force":true)", "true", "3", "/mnt/sdb1", {restart}, "{}"},
        {"force and overwrite",
         R"(,"force":true,"overwriteDir":true)",
         "true",
         "3",
         "/mnt/sdb1",
         {"rm -r '/mnt/sdb1/docker'", "mkdir -p '/mnt/sdb1/docker'", copy, restart},
         "{}"},
        {"force and overwrite of a mount point",
         R"(,"force":true,"overwriteDir":true)",
         "true",
         "3",
         "/mnt/sdb1/docker",
         {},
         "error: 路径不合法，不能在系统目录或者mnt根目录上"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeExecutor fake;
        fake.onScript(kGetRoot, Reply{"/opt/docker\n"});
        fake.onScript("[ -d '/opt/docker' ] && echo true || echo false", Reply{"true\n"});
        answerMounts(fake, "/mnt/sdb1/docker", {.target = c.target});
        fake.onScript("[ -d '/mnt/sdb1/docker' ] && echo true || echo false", Reply{std::string(c.isDir) + "\n"});
        fake.onScript("set -o pipefail; ls -A '/mnt/sdb1/docker' | wc -l", Reply{std::string(c.count) + "\n"});
        // This rule accepts every command, so it has to come after the specific ones, whose
        // answers must win. It lets the copy, removal and restart scripts succeed without listing
        // them.
        fake.on([](const platform::exec::Command&) { return true; }, Reply{});
        Body b(std::string(R"({"path":"/mnt/sdb1/docker")") + c.flags + "}");
        EXPECT_EQ(reply(service::GuideDockerTransfer(kBg, b)), c.want);
        auto scripts = fake.scripts();
        size_t checks = *c.count ? 8 : 7;  // root, its folder, mkdir, findmnt x3, the folder test, the count
        // The iterator below starts at `checks`, so a shorter list would put it past the end.
        // Force with overwrite, for example, runs 8 checks and 4 further scripts, and the
        // comparison takes the last 4.
        ASSERT_GE(scripts.size(), checks);
        EXPECT_EQ(std::vector<std::string>(scripts.begin() + static_cast<long>(checks), scripts.end()), c.tail);
    }
}

}  // namespace
