// The whole setup-guide table: every registration behind the gate and reaching its
// operation, the "u/" twins, and what the router answers around the rows.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "guide_network_rows.h"
#include "route_table_fixture.h"

namespace {

using testsupport::Reply;

using servertest::kLive;
using servertest::kPrefix;
using servertest::ReplyIs;
using servertest::Route;

// Sets up one router for the whole table: the network files shared with the smaller group's tests,
// a package feed and a download folder. What the rows read from files comes from here, and what
// they read from commands comes from the fakes in the test itself.
class GuideTable : public servertest::RouteTable {
protected:
    void SetUp() override {
        build();
        cookie_ = "sysauth=" + kLive;
        guidetable::writeNetworkFixture(fx_);
        // The soft-source row finds its answer by this feed: its address begins with the address
        // of the mirror in kUstc, so that mirror is reported as the one in use.
        fx_.write("/etc/opkg/distfeeds.conf", "src/gz orvaneos_base https://mirrors.ustc.edu.cn/openwrt/base\n");
        // The folder that the three download set-up rows name as their downloadPath, made inside
        // the fixture tree.
        fx_.mkdir("/mnt/sda1/dl");
    }
};

// The full reply for the feed written in SetUp; the two have to be changed together.
const char* kUstc =
    R"({"result":{"softSource":{"identity":"USTC","name":"中国科学技术大学","url":"https://mirrors.ustc.edu.cn/openwrt/"}}})";
// Shared by the POST of guide/ddns/ and its u/ twin. Both are refused because the session already
// has changes to ddns waiting, as the faked answer to uci changes says.
const char* kDdnsStaged = R"({"error":"-100","scope":"guide.ddns","success":null})";

// After the network rows, in table order; each reply as written, and a command that shows
// the operation ran.
const Route kRest[] = {
    {"POST", "guide/aria2/init/", R"({"btTracker":"udp://t:1","downloadPath":"/mnt/sda1/dl"})", R"({"success":0})",
     "uci add_list aria2.main.bt_tracker='udp://t:1'"},
    {"POST", "guide/qbittorrent/init/", R"({"downloadPath":"/mnt/sda1/dl"})", R"({"success":0})",
     "uci set qbittorrent.main.SavePath='/mnt/sda1/dl'"},
    {"POST", "guide/transmission/init/", R"({"downloadPath":"/mnt/sda1/dl"})", R"({"success":0})",
     "uci set transmission.@transmission[0].download_dir='/mnt/sda1/dl'"},
    {"GET", "guide/download-service/status/", "",
     R"({"result":{"aria2":{"rpcPort":6800,"status":"stopped","webPath":"/ariang"},)"
     R"("qbittorrent":{"status":"stopped","webPath":":"},"transmission":{"status":"stopped","webPath":":"}}})",
     "uci get 'aria2.main.dir'"},
    {"GET", "guide/download/partition/list/", "", R"({"result":{"partitionList":[]}})", "lsblk"},
    {"GET", "guide/docker/partition/list/", "", R"({"result":{"partitionList":[]}})", "lsblk"},
    {"GET", "guide/docker/status/", "", R"({"result":{"status":"not installed"}})", "which dockerd"},
    {"POST", "guide/docker/transfer/", R"({"path":"docker"})",
     R"({"error":"路径错误，请输入绝对路径","success":-1000})", "uci get dockerd.globals.data_root"},
    {"GET", "guide/soft-source/", "", kUstc, ""},
    {"POST", "guide/soft-source/", R"({"softSourceIdentity":"Nowhere"})",
     R"({"error":"没有获取到对应的软件源","success":-1000})", ""},
    {"GET", "guide/soft-source/list/", "",
     R"j({"result":{"softSourceList":[{"identity":"OpenWrtHttp","name":"OpenWRT(HTTP)",)j"
     R"j("url":"http://downloads.openwrt.org/"},{"identity":"OpenWrtHttps","name":"OpenWRT(HTTPS)",)j"
     R"j("url":"https://downloads.openwrt.org/"},{"identity":"CERNET","name":"高校联合镜像站（智能选择最近大学镜像站）",)j"
     R"j("url":"https://mirrors.cernet.edu.cn/openwrt/"},{"identity":"SUSTech","name":"南方科技大学",)j"
     R"j("url":"https://mirrors.sustech.edu.cn/openwrt/"},{"identity":"Tsinghua","name":"清华大学",)j"
     R"j("url":"https://mirrors.tuna.tsinghua.edu.cn/openwrt/"},{"identity":"USTC","name":"中国科学技术大学",)j"
     R"j("url":"https://mirrors.ustc.edu.cn/openwrt/"},{"identity":"Alibaba Cloud","name":"阿里云",)j"
     R"j("url":"https://mirrors.aliyun.com/openwrt/"},{"identity":"Tencent Cloud","name":"腾讯云",)j"
     R"j("url":"https://mirrors.cloud.tencent.com/openwrt/"}]}})j",
     ""},
    {"GET", "guide/ddns/", "", R"({"result":{}})", "luci.ddns get_services_status"},
    {"GET", "u/guide/ddns/", "", R"({"result":{}})", "luci.ddns get_services_status"},
    {"POST", "guide/ddns/", "{}", kDdnsStaged, "uci changes"},
    {"POST", "u/guide/ddns/", "{}", kDdnsStaged, "uci changes"},
    {"POST", "guide/zunmesh/", R"({"token":"tk"})", R"({"success":0})", "uci set zunmesh.@zunmesh[0].token='tk'"},
    {"POST", "guide/zunmesh/address/", R"({"address":"https://x"})", R"({"success":0})",
     "uci set zunmesh.@zunmesh[0].address='https://x'"},
    {"GET", "guide/zunmesh/config/", "", R"({"result":{"netAddr":"127.0.0.1"}})", "/usr/sbin/zunmesh -w"},
    {"POST", "guide/docker/switch/", R"({"enable":true})", R"({"success":0})", "/etc/init.d/dockerd start"},
    {"GET", "guide/global-folders/", "", R"({"result":{"home":"/mnt/h"}})", "uci show tarnvale.main"},
    {"POST", "guide/global-folders/", R"({"home":"/mnt/h"})", R"({"success":0})",
     "set tarnvale.main.main_dir='/mnt/h'"},
};

// Every registration of the group: 30 routes, two of them also under "u/".
std::vector<Route> allRows() {
    // Starts from a copy of the shared network rows, so those stay as they are for the other tests
    // that use them. The 11 rows there and the 21 in kRest make 32: 30 routes, with guide/ddns/
    // counted again under u/ for both GET and POST.
    std::vector<Route> rows(std::begin(guidetable::kGuideNetworkRows), std::end(guidetable::kGuideNetworkRows));
    rows.insert(rows.end(), std::begin(kRest), std::end(kRest));
    return rows;
}

// Needs no faked commands, unlike the next test, because a request that the gate turns away does
// not get as far as an operation.
TEST_F(GuideTable, EveryRouteIsGated) { expectEveryRouteGated(allRows()); }

TEST_F(GuideTable, EveryRouteReachesItsOperation) {
    fake_.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{R"({"interface":[]})"});
    // The arguments must match as a whole, session included, so this reply is given only if the
    // operation asks on behalf of the live session. A different session or key order would fall
    // through to the last fake, which reports no changes, and the ddns POST rows would fail.
    fake_.onArgs({"ubus", "-S", "call", "uci", "changes", R"({"config":"ddns","ubus_rpc_session":")" + kLive + "\"}"},
                 Reply{R"({"changes":[["set","myddns_ipv4","domain","x"]]})"});
    // The command fails with status 4, yet the GET rows expect an empty result and no error: a
    // router without this service is an ordinary case for the guide.
    fake_.onArgs({"ubus", "-S", "call", "luci.ddns", "get_services_status"}, Reply{.status = 4});
    // Matches on the start of the script, so the options that follow lsblk can change without
    // breaking the test. With no block devices both partition lists come out empty.
    fake_.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("lsblk "); },
             Reply{R"({"blockdevices":[]})"});
    // The one line of output is where the home folder in the global-folders reply comes from:
    // main_dir is the stored name of what the reply calls home, as the POST row shows in the other
    // direction.
    fake_.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("uci show tarnvale"); },
             Reply{"main_dir='/mnt/h'\n"});
    // Comes last because it matches each command. Success with no output lets the writing rows
    // answer success, and it also shapes the reading ones: which dockerd returns 0 here but prints
    // no path, and the reply is still not installed. The download services likewise show up as
    // stopped.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{});
    // Whole compares the full reply, where the service-core table asks only for a part of it, so a
    // new field in an answer has to be added to its row.
    expectEveryRouteReaches(allRows(), ReplyIs::Whole);
}

// What the router answers around the rows; none of it reaches the gate or an operation.
TEST_F(GuideTable, AnswersAroundTheRoutes) {
    // Rows in this group are registered with a final slash, so the form without it is redirected:
    // 301 for GET, and 307 for POST so that the client sends its body again. A known path with the
    // wrong method gives 405 and the methods it does take, in alphabetical order.
    const servertest::Around cases[] = {
        {"GET", "guide/dns-config", 301, "", kPrefix + "guide/dns-config/"},
        {"POST", "guide/dns-config", 307, "", kPrefix + "guide/dns-config/"},
        {"POST", "guide/aria2/init", 307, "", kPrefix + "guide/aria2/init/"},
        {"POST", "guide/docker/transfer", 307, "", kPrefix + "guide/docker/transfer/"},
        {"GET", "guide/docker/status", 301, "", kPrefix + "guide/docker/status/"},
        {"POST", "guide/docker/switch", 307, "", kPrefix + "guide/docker/switch/"},
        {"POST", "guide/global-folders", 307, "", kPrefix + "guide/global-folders/"},
        {"POST", "u/guide/ddns", 307, "", kPrefix + "u/guide/ddns/"},
        {"GET", "u/guide/ddns", 301, "", kPrefix + "u/guide/ddns/"},
        {"PUT", "guide/lan/", 405, "GET, OPTIONS, POST", ""},
        {"GET", "guide/zunmesh/", 405, "OPTIONS, POST", ""},
        {"GET", "guide/aria2/init/", 405, "OPTIONS, POST", ""},
        {"GET", "guide/docker/transfer/", 405, "OPTIONS, POST", ""},
        {"GET", "guide/docker/switch/", 405, "OPTIONS, POST", ""},
        {"POST", "guide/docker/status/", 405, "GET, OPTIONS", ""},
        {"POST", "guide/download-service/status/", 405, "GET, OPTIONS", ""},
        {"POST", "guide/download/partition/list/", 405, "GET, OPTIONS", ""},
        {"DELETE", "guide/global-folders/", 405, "GET, OPTIONS, POST", ""},
        {"DELETE", "u/guide/ddns/", 405, "GET, OPTIONS, POST", ""},
        {"OPTIONS", "guide/docker/partition/list/", 200, "GET, OPTIONS", ""},
        {"GET", "u/guide/lan/", 404, "", ""},
        {"POST", "u/guide/docker/switch/", 404, "", ""},
        {"GET", "guide/docker/", 404, "", ""},
    };
    // The 404 rows mark the edges of the table: only guide/ddns/ has a u/ twin, so guide/lan/ and
    // guide/docker/switch/ are unknown there, and guide/docker/ is just the start of longer paths
    // and no route of its own.
    expectAnswersAround(cases);
}

}  // namespace
