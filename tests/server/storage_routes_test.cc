// The storage route table (groups nas, raid, smart and share): every registration behind
// the gate and reaching its operation, and what the router answers around the rows.
#include <gtest/gtest.h>

#include "route_table_fixture.h"

namespace {

using testsupport::Reply;

using servertest::kLive;
using servertest::kPrefix;
using servertest::ReplyIs;
using servertest::Route;

// Sends the storage requests through the router while a fake executor answers the commands and a
// fixture tree holds the config files. SetUp writes the files the operations read, and kRoutes
// pairs every request with the start of its reply and a piece of the command it should lead to.
// The same table feeds the gate test and the reach test, so a new row is covered by both. Two more
// tests look at refused input and at the router's own redirects and refusals. Replies and section
// indexes in the table follow from the fixture texts, so the two have to be changed together.
class StorageRoutes : public servertest::RouteTable {
protected:
    // Runs before every test, so each one starts from the same texts. The uci writes made by the
    // operations go to the fake executor as script text, which leaves the sections below in place
    // while the rows are worked through.
    void SetUp() override {
        build();
        // One user and one share make the indexes in kRoutes predictable: u1 is @user[0] and s1 is
        // @share[0], so updates and deletes name index 0, while a created u2 or s2 gets index 1.
        // The webdav port 5005 comes back as a number in the protocol row.
        fx_.write("/etc/config/corvisk",
                  "config global\n\toption webdav_port '5005'\n\nconfig user\n\toption username 'u1'\n\t"
                  "option password 'p1'\n\nconfig share\n\toption name 's1'\n\toption path '/mnt/s1'\n");
        // There is a global section but no share section, which is why the service status expects
        // an empty sambas list while the samba protocol row still finds the workgroup WG.
        fx_.write("/etc/config/samba4", "config samba\n\toption workgroup 'WG'\n");
        // The root_dir is the path that both the webdav status row and the combined service status
        // expect.
        fx_.write("/etc/config/gowebdav", "config gowebdav 'config'\n\toption root_dir '/mnt/w'\n");
        fx_.write("/etc/passwd", "root:x:0:0:root:/root:/bin/ash\n");
        // A single array, md0, is what leads the raid list row to run mdadm -D '/dev/md0'.
        fx_.write("/proc/mdstat", "md0 : active raid1 sdb1[0] sdc1[1]\n");
        // The smart config row reads its power mode standby from the DEFAULT line, and its reply
        // has no enable entry while the state line says false. FailuresAreTheEnvelope compares the
        // file with this exact text, so an edit here needs the same edit there.
        fx_.write("/etc/smartd.conf", "# smartd state false\nDEFAULT -n standby\n");
    }
};

// Shared by the plain and the u/ row, which must answer alike. The webdav path and the empty
// sambas list come from the fixture files, and melkory stays an empty object while the preconfig
// read fails.
const char* kServiceStatus = R"({"result":{"melkory":{},"sambas":[],"webdav":{"path":"/mnt/w"}}})";
// The columns are method, path below the prefix, request body, expected reply and expected command
// text. An empty last column marks a row that names no command, such as those answered from the
// config files. A reply may be cut short, as in raid/list, because it is compared as a beginning.
// The line feed after "del corvisk.@share[0]" matters: without it the text would also match the
// deletion of a single option, such as "del corvisk.@share[0].ro" in the update row.
const Route kRoutes[] = {
    {"GET", "nas/service/status/", "", kServiceStatus, "uci get melkory.@melkory[0].preconfig"},
    {"GET", "u/nas/service/status/", "", kServiceStatus, "uci get melkory.@melkory[0].preconfig"},
    {"GET", "nas/disk/status/", "", R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"POST", "nas/disk/init/", R"({"name":"sdb","path":"/dev/sdb"})", R"({"error":"exit status 1","success":-1000})",
     "lsblk"},
    {"POST", "nas/disk/mountpoint/", R"({"path":"/dev/sdb1"})", R"({"result":{"mountpoint":"/mnt/data_sdb1"}})",
     "sh /usr/libexec/blockphy.sh sdb1"},
    {"POST", "nas/disk/initrest/", R"({"name":"sdb","path":"/dev/sdb"})",
     R"({"error":"disk not found","success":-1000})", "parted -s -m '/dev/sdb'"},
    {"POST", "nas/disk/partition/format", R"({"path":"/dev/sdb1"})", R"({"error":"exit status 1","success":-1000})",
     "lsblk"},
    {"POST", "nas/disk/partition/mount", R"({"mountPoint":"/mnt/x","path":"/dev/sdb1","uuid":"u"})",
     R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"POST", "nas/sandbox/", R"({"path":"/dev/sdb1"})", R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"POST", "nas/sandbox/commit/", "", R"({"error":"提交失败exit status 1","success":-1000})",
     "/usr/sbin/sandbox commit && reboot"},
    {"POST", "u/nas/sandbox/commit/", "", R"({"error":"提交失败exit status 1","success":-1000})",
     "/usr/sbin/sandbox commit && reboot"},
    {"POST", "nas/sandbox/exit/", "", R"({"error":"退出失败exit status 1","success":-1000})",
     "/usr/sbin/sandbox exit && reboot"},
    {"POST", "nas/sandbox/reset/", "", R"({"error":"重置失败exit status 1","success":-1000})",
     "/usr/sbin/sandbox reset && reboot"},
    {"GET", "nas/sandbox/disks/", "", R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"GET", "nas/sandbox/", "", R"({"result":{"status":"unsupport"}})", ""},
    {"POST", "nas/samba/create", R"({"shareName":"s","rootPath":"/p","username":"kim","password":"pw"})",
     R"({"result":{"sambaUrl":"smb:///s"}})", "smbpasswd -a -s 'kim'"},
    {"POST", "nas/webdav/create", R"({"rootPath":"/p","username":"w","password":"pw"})",
     R"({"result":{"username":"w"}})", "set gowebdav.config.root_dir='/p'"},
    {"GET", "nas/webdav/status/", "", R"({"result":{"path":"/mnt/w"}})", ""},
    {"POST", "nas/melkory/enable", "", R"({"result":{"port":"8899"}})", "uci get melkory.@melkory[0].enabled"},
    {"POST", "u/nas/melkory/enable", "", R"({"result":{"port":"8899"}})", "uci get melkory.@melkory[0].enabled"},
    {"POST", "raid/create/", R"({"devicePaths":["/dev/sdd","/dev/sde"],"level":"raid1"})",
     R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"POST", "raid/delete/", R"({"path":"/dev/md0","members":["/dev/sdb1"]})",
     R"({"error":"raid删除失败exit status 1","success":-1000})", "mdadm --stop '/dev/md0'"},
    {"POST", "raid/add/", R"({"path":"/dev/md0","memberPath":"/dev/sdd"})",
     R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"POST", "raid/remove/", R"({"path":"/dev/md0","memberPath":"/dev/sdb1"})", R"({"success":0})",
     "mdadm --manage '/dev/md0' --fail '/dev/sdb1'"},
    {"POST", "raid/detail/", R"({"path":"/dev/md0"})", R"({"error":"获取raid详情失败","success":-1000})",
     "mdadm -D '/dev/md0'"},
    {"POST", "raid/recover/", R"({"path":"/dev/md0","memberPath":"/dev/sdd"})",
     R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"GET", "raid/list/", "", R"({"result":{"disks":[{"active":"active",)", "mdadm -D '/dev/md0'"},
    {"GET", "raid/autofix/", "", R"({"error":"获取raid分区信息失败","success":-1000})", "block info"},
    {"GET", "raid/create/list/", "", R"({"error":"exit status 1","success":-1000})", "lsblk"},
    {"GET", "smart/list/", "", R"({"result":{"disks":null}})", "smartctl --scan"},
    {"GET", "u/smart/list/", "", R"({"result":{"disks":null}})", "smartctl --scan"},
    {"GET", "smart/log/", "", R"({"error":"获取smart log失败","success":-1000})", "logread -e smartd"},
    {"GET", "smart/config/", "", R"({"result":{"devices":null,"global":{"powermode":"standby"},"tasks":null}})",
     "pgrep"},
    {"POST", "smart/config/", R"({"global":{"enable":true,"powermode":"idle"}})",
     R"({"result":{"devices":null,"global":{"enable":true,"powermode":"idle"},"tasks":null}})",
     "/etc/init.d/smartd start"},
    {"POST", "smart/test/", R"({"devicePath":"/dev/sda","type":"short"})",
     R"({"result":{"result":"磁盘检测运行成功"}})", "smartctl -t short /dev/sda"},
    {"POST", "u/smart/test/", R"({"devicePath":"/dev/sda","type":"long"})",
     R"({"result":{"result":"磁盘检测运行成功"}})", "smartctl -t long /dev/sda"},
    {"POST", "smart/test/result/", R"({"devicePath":"/dev/sda","type":"selftest"})", R"({"result":{}})",
     "smartctl -l selftest /dev/sda"},
    {"POST", "smart/attribute/result/", R"({"devicePath":"/dev/sda"})",
     R"({"error":"smart获取测试结果失败","success":-1000})", "smartctl -A /dev/sda"},
    {"POST", "smart/extend/result/", R"({"devicePath":"/dev/sdb"})",
     R"({"error":"smart获取测试结果失败","success":-1000})", "smartctl -a /dev/sdb"},
    {"GET", "share/user/list/", "", R"({"result":{"users":[{"password":"p1","userName":"u1"}]}})", ""},
    {"POST", "share/user/create/", R"({"userName":"u2","password":"p"})", R"({"success":0})",
     "set corvisk.@user[1].username='u2'"},
    {"POST", "share/user/update/", R"({"userName":"u1","password":"p"})", R"({"success":0})",
     "set corvisk.@user[0].password='p'"},
    {"POST", "share/user/delete/", R"({"userName":"u1"})", R"({"success":0})", "del corvisk.@user[0]"},
    {"GET", "share/service/list/", "", R"({"result":{"services":[{"name":"s1","path":"/mnt/s1","users":[)", ""},
    {"POST", "share/service/create/", R"({"name":"s2","path":"/p"})", R"({"success":0})",
     "set corvisk.@share[1].name='s2'"},
    {"POST", "share/service/update/", R"({"name":"s1","path":"/p"})", R"({"success":0})", "del corvisk.@share[0].ro"},
    {"POST", "share/service/delete/", R"({"name":"s1"})", R"({"success":0})", "del corvisk.@share[0]\n"},
    {"GET", "share/protocol/webdav/", "", R"({"result":{"port":5005}})", ""},
    {"POST", "share/protocol/webdav/", R"({"port":6000})", R"({"success":0})",
     "set corvisk.@global[0].webdav_port=6000"},
    {"GET", "share/protocol/samba/", "", R"({"result":{"workgroup":"WG"}})", ""},
    {"POST", "share/protocol/samba/", R"({"workgroup":"W","description":"d"})", R"({"success":0})",
     "/etc/init.d/samba4 reload"},
};

// Takes the whole table, so a row added for a new operation is checked for the gate without
// further work. No command answers are set up in this test, since a gated request should not get
// as far as an operation.
TEST_F(StorageRoutes, EveryRouteIsGated) { expectEveryRouteGated(kRoutes); }

// The fake answers are tried in the order they are registered, so the narrow ones come first and
// the broad ones last. A uci read of the port, for instance, would otherwise meet the failing
// three-word rule, and the enable rows could not answer 8899.
TEST_F(StorageRoutes, EveryRouteReachesItsOperation) {
    // This call has five words, so the three-word rule would not catch it and the catch-all would
    // hand back empty output. The explicit answer supplies valid JSON with an empty interface
    // list.
    fake_.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{R"({"interface":[]})"});
    // Both melkory reads end in a line feed, as command output does, yet the enable rows expect
    // the port as "8899" without it, so the operation has to trim what it reads.
    fake_.onScript("uci get melkory.@melkory[0].enabled", Reply{"1\n"});
    fake_.onScript("uci get melkory.@melkory[0].port", Reply{"8899\n"});
    // Other uci reads and the disk listing fail; scripts on standard input (the writes) succeed.
    fake_.on([](const platform::exec::Command& c) { return c.argv.size() == 3; }, Reply{"", "", 1});
    // Has to stay last because it matches everything. Registered before the three-word rule, it
    // would let lsblk succeed with empty output, and the rows that expect "exit status 1" would
    // fail.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{});
    // Compares beginnings because some expected replies stop in the middle of the JSON: the
    // raid/list one ends after "active":"active", and the share/service/list one after the opening
    // of users.
    expectEveryRouteReaches(kRoutes, ReplyIs::Start);
}

// Checks that bad input is turned down before an operation has any effect, and that the refusal is
// an ordinary 200 reply whose body carries the error text and the code -1000.
TEST_F(StorageRoutes, FailuresAreTheEnvelope) {
    // In each case the first pair is path and body, and the second begins with the expected reply.
    // The bodies fail in different ways: a user name with a capital letter, a port of 0, JSON that
    // breaks off, missing fields, a missing global object, and the device path "-d", which
    // smartctl would read as an option because the path is put on its command line.
    const std::pair<const char*, const char*> cases[][2] = {
        {{"share/user/create/", R"({"userName":"Root","password":"p"})"},
         {R"({"error":"invalid username, should begin with lowercase letter","success":-1000})", ""}},
        {{"share/protocol/webdav/", R"({"port":0})"}, {R"({"error":"invalid port","success":-1000})", ""}},
        {{"share/service/create/", "{"}, {R"({"error":"unexpected end of JSON input","success":-1000})", ""}},
        {{"nas/samba/create", R"({"shareName":"s"})"}, {R"({"error":"param missing","success":-1000})", ""}},
        {{"smart/test/", R"({"devicePath":"-d","type":"short"})"},
         {R"({"error":"invalid params","success":-1000})", ""}},
        {{"smart/config/", R"({"devices":[]})"}, {R"({"error":"missing global","success":-1000})", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].first);
        // Passing kLive gets the request past the gate, so the error in the reply is the
        // operation's own and not the gate's refusal.
        auto seen = serve("POST", c[0].first, c[0].second, kLive.c_str());
        EXPECT_EQ(seen.status, 200);
        // The reply ends in a line feed that the table leaves out, so it is added here; unlike in
        // the reach test, the whole body must match.
        EXPECT_EQ(seen.body, std::string(c[1].first) + "\n");
    }
    // Looks at the commands after all the cases have run, so a stray uci call from any one of them
    // fails the test, and the commands are printed to show which it was.
    EXPECT_EQ(commands().find("uci"), std::string::npos) << commands();
    EXPECT_EQ(commands().find("smart"), std::string::npos) << commands();
    // The refused smart config must leave the file as SetUp wrote it, which shows that validation
    // comes before the write.
    EXPECT_EQ(fx_.read("/etc/smartd.conf"), "# smartd state false\nDEFAULT -n standby\n");
}

// What the router answers around the rows; none of it reaches the gate or an operation.
TEST_F(StorageRoutes, AnswersAroundTheRoutes) {
    // The columns are method, path, status, the expected Allow list and the expected Location. A
    // path that differs from a row only by its final slash is redirected to the row's spelling, in
    // either direction: 301 for GET, and 307 for POST so that the client repeats the method and
    // body. A known path with the wrong method gives 405 and its methods in alphabetical order,
    // with OPTIONS included; nas/sandbox/ lists both GET and POST because both have rows. The u/
    // paths that give 404 are those without a u/ row, even where the plain path exists.
    const servertest::Around cases[] = {
        {"POST", "nas/samba/create/", 307, "", kPrefix + "nas/samba/create"},
        {"POST", "nas/webdav/create/", 307, "", kPrefix + "nas/webdav/create"},
        {"POST", "nas/melkory/enable/", 307, "", kPrefix + "nas/melkory/enable"},
        {"POST", "u/nas/melkory/enable/", 307, "", kPrefix + "u/nas/melkory/enable"},
        {"POST", "share/user/create", 307, "", kPrefix + "share/user/create/"},
        {"GET", "nas/service/status", 301, "", kPrefix + "nas/service/status/"},
        {"GET", "nas/samba/create", 405, "OPTIONS, POST", ""},
        {"GET", "u/nas/melkory/enable", 405, "OPTIONS, POST", ""},
        {"POST", "nas/service/status/", 405, "GET, OPTIONS", ""},
        {"POST", "nas/webdav/status/", 405, "GET, OPTIONS", ""},
        {"POST", "nas/disk/status/", 405, "GET, OPTIONS", ""},
        {"POST", "nas/disk/partition/format/", 307, "", kPrefix + "nas/disk/partition/format"},
        {"GET", "nas/disk/partition/mount", 405, "OPTIONS, POST", ""},
        {"GET", "nas/disk/init/", 405, "OPTIONS, POST", ""},
        {"POST", "nas/sandbox/disks/", 405, "GET, OPTIONS", ""},
        {"PUT", "nas/sandbox/", 405, "GET, OPTIONS, POST", ""},
        {"GET", "u/nas/sandbox/commit/", 405, "OPTIONS, POST", ""},
        {"POST", "u/nas/sandbox/exit/", 404, "", ""},
        {"POST", "raid/create", 307, "", kPrefix + "raid/create/"},
        {"POST", "raid/remove", 307, "", kPrefix + "raid/remove/"},
        {"GET", "raid/list", 301, "", kPrefix + "raid/list/"},
        {"GET", "raid/create/list", 301, "", kPrefix + "raid/create/list/"},
        {"GET", "raid/create/", 405, "OPTIONS, POST", ""},
        {"GET", "raid/detail/", 405, "OPTIONS, POST", ""},
        {"POST", "raid/autofix/", 405, "GET, OPTIONS", ""},
        {"POST", "raid/create/list/", 405, "GET, OPTIONS", ""},
        {"GET", "u/raid/list/", 404, "", ""},
        {"POST", "u/raid/create/", 404, "", ""},
        {"POST", "share/user/list/", 405, "GET, OPTIONS", ""},
        {"GET", "share/user/delete/", 405, "OPTIONS, POST", ""},
        {"PUT", "share/protocol/samba/", 405, "GET, OPTIONS, POST", ""},
        {"OPTIONS", "share/protocol/webdav/", 200, "GET, OPTIONS, POST", ""},
        {"GET", "u/nas/webdav/status/", 404, "", ""},
        {"GET", "u/share/user/list/", 404, "", ""},
        {"GET", "smart/list", 301, "", kPrefix + "smart/list/"},
        {"GET", "u/smart/list", 301, "", kPrefix + "u/smart/list/"},
        {"POST", "smart/test", 307, "", kPrefix + "smart/test/"},
        {"POST", "u/smart/test", 307, "", kPrefix + "u/smart/test/"},
        {"POST", "smart/config", 307, "", kPrefix + "smart/config/"},
        {"POST", "smart/extend/result", 307, "", kPrefix + "smart/extend/result/"},
        {"POST", "smart/list/", 405, "GET, OPTIONS", ""},
        {"POST", "u/smart/list/", 405, "GET, OPTIONS", ""},
        {"POST", "smart/log/", 405, "GET, OPTIONS", ""},
        {"PUT", "smart/config/", 405, "GET, OPTIONS, POST", ""},
        {"GET", "smart/test/", 405, "OPTIONS, POST", ""},
        {"GET", "u/smart/test/", 405, "OPTIONS, POST", ""},
        {"GET", "smart/test/result/", 405, "OPTIONS, POST", ""},
        {"GET", "smart/attribute/result/", 405, "OPTIONS, POST", ""},
        {"GET", "u/smart/log/", 404, "", ""},
        {"POST", "u/smart/config/", 404, "", ""},
    };
    expectAnswersAround(cases);
}

}  // namespace
