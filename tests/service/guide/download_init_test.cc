// Setting up the download services: the path rule, the folder, and each service's scripts
// line for line through the recording executor.
#include "service/guide/download_init.h"

#include <gtest/gtest.h>

#include "platform/quote.h"
#include "service/guide/download_path.h"
#include "support/background.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"

namespace {

using testsupport::Body;
using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;
using testsupport::reply;

using testsupport::kBg;

// A path must be absolute, begin with /mnt or /root and have no element that is exactly "." or
// "..". The dot elements are refused even where the path would stay on the disk, as in
// "/mnt/./sda1".
TEST(DownloadPath, OnlyDiskAndRootFoldersWithoutDotElements) {
    const std::string relative = "error: 路径错误，请输入绝对路径";
    const std::string outside = "error: 路径错误，必须选择硬盘的路径或者/root的路径";
    // The absolute check comes first, so "./mnt" gets the relative text although it also has a dot
    // element. "/mnt/sda1/.hidden/x" passes because a name that merely starts with a dot is an
    // ordinary folder.
    const std::pair<const char*, std::string> cases[] = {
        {"/mnt/sda1/dl", "ok"},
        {"/root", "ok"},
        {"/root/downloads", "ok"},
        {"/mnt", "ok"},
        {"/mntx/dl", "ok"},  // a prefix, as the page has always been told
        {"/mnt/sda1/.hidden/x", "ok"},
        {"/mnt/sda1/dl/", "ok"},
        {"", relative},
        {"mnt/sda1", relative},
        {"./mnt", relative},
        {"/media/x", outside},
        {"/etc", outside},
        {"/mnt/../etc", outside},
        {"/mnt/sda1/../../etc/config", outside},
        {"/root/..", outside},
        {"/mnt/./sda1", outside},
        {"/mnt/sda1/dl/.", outside},
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(reply(service::checkDownloadPath(path)), want);
    }
}

// Every download folder is opened to all users, new or not, except /root and the root
// folder of a mounted disk, which keep their own modes.
TEST(DownloadPath, FoldersAreOpenedToAllButRootAndDiskRoots) {
    const std::string open = "chmod 777 ";
    // Repeated and trailing slashes do not hide a disk root: "//mnt//sda1" and "/mnt/sda1/" are
    // both recognised as the mount point /mnt/sda1. "/mnt" itself is no mount point in this table
    // and is opened like any other folder.
    const std::pair<const char*, bool> cases[] = {
        {"/mnt/sda1/it's here", true}, {"/mnt/sda1/dl", true}, {"/root/downloads", true}, {"/mnt", true},
        {"/mnt/sda1", false},          {"/mnt/sda1/", false},  {"//mnt//sda1", false},    {"/mnt/my disk", false},
        {"/root", false},              {"/root/", false},
    };
    for (const auto& [path, opened] : cases) {
        SCOPED_TRACE(path);
        FixtureTree tree;
        // The kernel writes a space in a mount point as \040, so "/mnt/my disk" is found to be a
        // disk root only if that escape is decoded before comparing.
        tree.write("/proc/mounts", "/dev/root / squashfs ro 0 0\n/dev/sda1 /mnt/sda1 ext4 rw 0 0\n"
                                   "/dev/sdb1 /mnt/my\\040disk ext4 rw 0 0\n");
        FakeExecutor fake;
        fake.on([](const platform::exec::Command&) { return true; }, Reply{});
        EXPECT_EQ(reply(service::mkDlDir(kBg, path)), "ok");
        // The script uses the path as it was given, extra slashes included; only the comparison
        // with the mount points ignores them. The quoting is what keeps the apostrophe in "it's
        // here" inside one shell word.
        const std::string dir = platform::shellQuote(path);
        const std::string make = "[ -d " + dir + " ] || mkdir -p " + dir;
        // Two steps are wrapped in set -e so that a failed mkdir is not followed by chmod and
        // reported as that command's result. A single step is sent as a bare line.
        EXPECT_EQ(fake.scripts(),
                  std::vector<std::string>{opened ? "set -e\n" + make + "\n" + open + dir + "\n" : make});
    }
}

using Op = platform::Error (*)(const platform::Context&, platform::io::Reader&);

// The folder script that starts each successful setup below. It must match the service's text
// exactly, since it is also used to pick out the script that should fail.
const char* kMkdir = "set -e\n[ -d '/mnt/sda1/dl' ] || mkdir -p '/mnt/sda1/dl'\nchmod 777 '/mnt/sda1/dl'\n";

// A router whose download folder exists under the fixture tree; every script succeeds
// unless a rule says otherwise.
struct DownloadRouter {
    FixtureTree tree;
    FakeExecutor fake;
    // The scripts are only recorded, so mkdir creates nothing here. Passing false leaves the
    // folder out of the fixture tree, and looking at it after a "successful" mkdir then fails.
    explicit DownloadRouter(bool folder = true) {
        if (folder) tree.mkdir("/mnt/sda1/dl");
    }
    // Call this before run(), which adds a rule accepting every command. The failing rule has to
    // be registered earlier to win.
    void fail(std::string script) { fake.onScript(std::move(script), Reply{.err = "no", .status = 1}); }
    // Decodes the body through the given service and returns its reply as text. The scripts it ran
    // stay in `fake` for the caller to compare.
    std::string run(Op op, const std::string& body) {
        fake.on([](const platform::exec::Command&) { return true; }, Reply{});
        Body b(body);
        return reply(op(kBg, b));
    }
};

TEST(DownloadInit, ScriptsOfEachService) {
    struct Case {
        const char* name;
        Op op;
        std::string body;
        std::vector<std::string> scripts;
    };
    // Trackers are split at commas, trimmed of spaces and line breaks, and dropped when empty, so
    // the aria2 text yields three. The old list is deleted first, as add_list would otherwise
    // append to it. The quote in the third becomes '\'' and keeps the rest of the tracker inside
    // one word. An empty config folder, as for Transmission, is still written as ''.
    const Case cases[] = {
        {"aria2 with typed trackers, each one quoted word",
         service::GuideInitAria2,
         R"({"btTracker":"udp://a:1/announce,\r\n\n  udp://b:2 ,,x';touch /tmp/p'\r\n",)"
         R"("configPath":"/etc/aria2","downloadPath":"/mnt/sda1/dl","rpcToken":"s3cr$t"})",
         {kMkdir,
          "set -e\nuci set aria2.main.rpc_auth_method=token\nuci set aria2.main.config_dir='/etc/aria2'\n"
          "uci set aria2.main.dir='/mnt/sda1/dl'\nuci set aria2.main.enabled='1'\n"
          "uci set aria2.main.rpc_secret='s3cr$t'\n",
          "uci delete aria2.main.bt_tracker", "uci add_list aria2.main.bt_tracker='udp://a:1/announce'",
          "uci add_list aria2.main.bt_tracker='udp://b:2'",
          "uci add_list aria2.main.bt_tracker='x'\\'';touch /tmp/p'\\'''",
          "set -e\nuci commit aria2\n/etc/init.d/aria2 restart\n"}},
        {"qBittorrent",
         service::GuideInitQbittorrent,
         R"({"configPath":"/etc/qbt","downloadPath":"/mnt/sda1/dl"})",
         {kMkdir,
          "set -e\nuci set qbittorrent.main.profile='/etc/qbt'\nuci set qbittorrent.main.SavePath='/mnt/sda1/dl'\n"
          "uci set qbittorrent.main.enabled=1\n",
          "set -e\nuci commit qbittorrent\n/etc/init.d/qbittorrent restart\n"}},
        {"Transmission",
         service::GuideInitTransmission,
         R"({"configPath":"","downloadPath":"/mnt/sda1/dl"})",
         {kMkdir,
          "set -e\nuci set transmission.@transmission[0].config_dir=''\n"
          "uci set transmission.@transmission[0].download_dir='/mnt/sda1/dl'\n"
          "uci set transmission.@transmission[0].enabled=1\n",
          "set -e\nuci commit transmission\n/etc/init.d/transmission restart\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRouter router;
        EXPECT_EQ(router.run(c.op, c.body), "ok");
        // The complete list is compared, so the order counts as well: folder, settings, then
        // commit and restart, with aria2's tracker scripts before the commit.
        EXPECT_EQ(router.fake.scripts(), c.scripts);
    }
}

TEST(DownloadInit, RefusalsAndFailuresStopWhereTheyHappen) {
    // Ends a request body: it starts with a comma and closes the object, so the text before it
    // must already hold at least one field and leave the brace open.
    const std::string dl = R"(,"downloadPath":"/mnt/sda1/dl"})";
    // This has to equal the script that the "settings fail" case produces from its body. With any
    // difference the failing rule would not match and the setup would go through.
    const std::string settings =
        "set -e\nuci set qbittorrent.main.profile='/c'\nuci set qbittorrent.main.SavePath='/mnt/sda1/dl'\n"
        "uci set qbittorrent.main.enabled=1\n";
    struct Case {
        const char* name;
        Op op;
        std::string body;
        std::vector<std::string> failing;  // scripts that fail
        bool folderMissing;                // the folder cannot be inspected afterwards
        std::string want;
        // The failing script is included in the number. A failure of aria2's settings gives 2, the
        // folder and the settings; its restart is number 5, after the tracker list is deleted and
        // one tracker added.
        size_t ran;  // scripts run
    };
    // Bodies and values are checked before the first script, so those cases expect 0. For a value
    // with a control character aria2 and Transmission share one text but pass a decoding error on
    // as it is, while qBittorrent uses its own text for both. Line breaks around a tracker are
    // trimmed, yet a tab inside one is refused. A tracker that cannot be added does not stop the
    // setup, so all 5 scripts still run.
    const Case cases[] = {
        {"aria2: a body that does not decode",
         service::GuideInitAria2,
         "{",
         {},
         false,
         "error: unexpected end of JSON input",
         0},
        {"qBittorrent: its own decoding text",
         service::GuideInitQbittorrent,
         R"({"configPath":1})",
         {},
         false,
         "error: 获取请求数据失败",
         0},
        {"Transmission: the decoding error as it is",
         service::GuideInitTransmission,
         "[]",
         {},
         false,
         "error: json: cannot unmarshal array into Go value of type models.GuideTransmissionInitRequest",
         0},
        {"aria2: a line break in the token",
         service::GuideInitAria2,
         R"({"btTracker":"t","rpcToken":"a\non-download-complete=/bin/sh")" + dl,
         {},
         false,
         "error: 请求解析失败",
         0},
        {"aria2: a control byte in a typed tracker",
         service::GuideInitAria2,
         R"({"btTracker":"a\tb")" + dl,
         {},
         false,
         "error: 请求解析失败",
         0},
        {"qBittorrent: a line break in the folder",
         service::GuideInitQbittorrent,
         R"({"downloadPath":"/mnt/x\ny"})",
         {},
         false,
         "error: 获取请求数据失败",
         0},
        {"Transmission: a NUL byte in the config folder",
         service::GuideInitTransmission,
         R"({"configPath":"/etc\u0000x")" + dl,
         {},
         false,
         "error: 请求解析失败",
         0},
        {"a folder outside the disks",
         service::GuideInitTransmission,
         R"({"downloadPath":"/mnt/../etc"})",
         {},
         false,
         "error: 路径错误，必须选择硬盘的路径或者/root的路径",
         0},
        {"the folder cannot be made",
         service::GuideInitQbittorrent,
         R"({"configPath":"/c")" + dl,
         {kMkdir},
         false,
         "error: /mnt/sda1/dl 文件夹创建失败，请检查文件系统是否只读，或者已经存在同名文件",
         1},
        {"the folder cannot be inspected",
         service::GuideInitAria2,
         R"({"btTracker":"t")" + dl,
         {},
         true,
         "error: 无法访问下载路径",
         1},
        {"qBittorrent: settings fail",
         service::GuideInitQbittorrent,
         R"({"configPath":"/c")" + dl,
         {settings},
         false,
         "error: 设置失败/mnt/sda1/dl",
         2},
        {"qBittorrent: the restart fails",
         service::GuideInitQbittorrent,
         R"({"configPath":"/c")" + dl,
         {"set -e\nuci commit qbittorrent\n/etc/init.d/qbittorrent restart\n"},
         false,
         "error: 启动失败",
         3},
        {"aria2: the settings' error as it is",
         service::GuideInitAria2,
         R"({"btTracker":"t","configPath":"/c")" + dl,
         {"set -e\nuci set aria2.main.rpc_auth_method=token\nuci set aria2.main.config_dir='/c'\n"
          "uci set aria2.main.dir='/mnt/sda1/dl'\nuci set aria2.main.enabled='1'\nuci set aria2.main.rpc_secret=''\n"},
         false,
         "error: exit status 1",
         2},
        {"aria2: a tracker that cannot be stored is passed over",
         service::GuideInitAria2,
         R"({"btTracker":"t","configPath":"/c")" + dl,
         {"uci add_list aria2.main.bt_tracker='t'"},
         false,
         "ok",
         5},
        {"aria2: the restart fails",
         service::GuideInitAria2,
         R"({"btTracker":"t","configPath":"/c")" + dl,
         {"set -e\nuci commit aria2\n/etc/init.d/aria2 restart\n"},
         false,
         "error: aria2启动失败",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When the folder is missing from the tree, the mkdir script still reports success. The
        // error then comes from inspecting the folder, after exactly one script.
        DownloadRouter router(!c.folderMissing);
        for (const auto& s : c.failing) router.fail(s);
        EXPECT_EQ(router.run(c.op, c.body), c.want);
        EXPECT_EQ(router.fake.scripts().size(), c.ran);
    }
}

}  // namespace
