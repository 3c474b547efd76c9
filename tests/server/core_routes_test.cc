// The service-core route table: every route behind the gate and bound to its operation.
#include <gtest/gtest.h>

#include <memory>

#include "lib/logger/default_logger.h"
#include "route_table_fixture.h"
#include "server/router_init.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::Reply;

using servertest::kLive;
using servertest::kPrefix;
using servertest::ReplyIs;
using servertest::Route;

// A sensor that reads 47 whatever the machine's temperature is, so the replies of
// system/cpu/temperature/ and system/status/ can be written out in full in the table.
struct Fixed : service::thermalZoneGetter {
    platform::Result<int64_t> getCpuTemperature(const platform::Context&) const override { return 47; }
};

class CoreRoutes : public servertest::RouteTable {
protected:
    void SetUp() override {
        // The operations get their sensor through s_, so it is set before build() is called.
        s_.thermalZone = std::make_unique<Fixed>();
        build();
        // The two names carry different values and the live session stands second, under sysauth.
        // A request with this cookie must get in on that one, although sysauth_https comes first.
        cookie_ = "sysauth_https=other; sysauth=" + kLive;
        fx_.write("/proc/stat", "cpu  1 0 1 8 0 0 0 0\ncpu0 1 0 1 8 0 0 0 0\n");
        // The module list is what the GET of system/module-settings/ reads back as ["nas"]; the
        // POST row then checks the add_list command that would write wifi.
        fx_.write("/etc/config/tarnvale",
                  "config tarnvale 'main'\n\nconfig disabledisplay 'modules'\n\tlist module 'nas'\n");
    }
};

// Shared by the plain route and its u/ twin, which have to answer alike. The model is worked out:
// the faked board reports the filler name Default string Default string with target x86/64, and
// the answer shows x86 Generic in its place.
const char* kVersion = R"({"result":{"kernelVersion":"6.1","model":"x86 Generic","tarnvale":"0.11.13"}})";
// A row gives the method, the path below the prefix, the request body, a text expected in the
// reply and one expected among the commands run. The values follow from the fakes set up further
// down: 1048576 bytes of memory become 1MB, all of it available gives 100 percent, a localtime of
// 0 is the first second of 1970, and an uptime of 5 reads as 5s with a trailing blank. A change to
// a fake therefore needs the matching change here.
const Route kRoutes[] = {
    {"GET", "network/statistics/", "", "{\"result\":", ""},
    {"GET", "u/network/statistics/", "", "{\"result\":", ""},
    {"GET", "network/status/", "", "{\"result\":", "network.interface dump"},
    {"GET", "u/network/status/", "", "{\"result\":", "network.interface dump"},
    {"POST", "network/setup/finish/", "", "{\"result\":", "network.interface dump"},
    {"GET", "network/device/list/", "", "", "network_get_device device"},
    {"POST", "network/mirrowa/enable", "", "", "mirrowa"},
    {"GET", "system/version/", "", kVersion, "system board"},
    {"GET", "u/system/version/", "", kVersion, "system board"},
    {"GET", "system/check-update/", "", R"({"error":"exit status 3","success":-1000})", "bash -c ota check"},
    {"POST", "system/auto-check-update/", R"({"enable":true})", R"({"success":0})",
     "uci delete tarnvale.main.disable_update_check"},
    {"POST", "system/setPassword/", R"({"password":"pw"})",
     R"({"error":"-100","scope":"system.setpassd","success":null})",
     R"(luci setPassword {"username":"root","password":"pw"})"},
    {"GET", "system/getToken/", "", R"({"result":{"token":"tok"}})", "session get"},
    {"GET", "system/time/", "", R"({"result":{"localtime":"1970-01-01 00:00:00","uptime":5,"uptimeHuman":"5s "}})",
     "system info"},
    {"GET", "system/cpu/status/", "", R"({"result":{}})", ""},
    {"GET", "system/cpu/temperature/", "", R"({"result":{"temperature":47}})", ""},
    {"GET", "system/memery/status/", "", R"({"result":{"available":"1MB","availablePercentage":100,"total":"1MB"}})",
     "system info"},
    {"GET", "system/status/", "",
     R"({"result":{"cpuTemperature":47,"localtime":"1970-01-01 00:00:00","memAvailable":"1MB",)"
     R"("memAvailablePercentage":100,"memTotal":"1MB","uptime":5,"uptimeHuman":"5s "}})",
     "system info"},
    {"POST", "app/check/", R"({"name":"nosuchapp"})", "nosuchapp", ""},
    {"POST", "app/install/", R"({"name":"nosuchapp"})", R"({"detail":"installing","success":0})", ""},
    {"GET", "app/install-list/", "", "[]", ""},
    {"POST", "system/reboot/", "", R"({"success":0})", "echo 'trigger reboot'\nreboot\n"},
    {"POST", "system/poweroff/", "", R"({"success":0})", "echo 'trigger poweroff'\npoweroff\n"},
    {"GET", "network/interface/status/", "", R"({"result":{"interfaces":[]}})", "network.interface dump"},
    {"POST", "network/checkPublicNet/", R"({"type":"ipv4"})", "IPVersion参数错误", ""},
    {"GET", "network/port/list/", "", R"({"result":{"ports":[]}})", "link show"},
    {"POST", "tarnvale/get/", R"({"key":"setup"})", "", "uci show 'tarnvale.main.setup'"},
    {"POST", "u/tarnvale/get/", R"({"key":"setup"})", "", "uci show 'tarnvale.main.setup'"},
    {"POST", "tarnvale/set/", R"({"key":"k1","values":["v"]})", "", "k1"},
    {"POST", "u/tarnvale/set/", R"({"key":"k2","values":["v"]})", "", "k2"},
    {"POST", "tarnvale/delete/", R"({"key":"k3"})", "", "k3"},
    {"GET", "network/interface/config/", "", R"("devices":[])", "link show"},
    {"POST", "network/interface/config/", R"({})", "no interface configured", ""},
    {"GET", "system/module-settings/", "", R"({"result":{"diableDisplay":["nas"]}})", ""},
    {"POST", "system/module-settings/", R"({"diableDisplay":["wifi"]})", R"({"success":0})",
     "add_list tarnvale.modules.module='wifi'"},
};

TEST_F(CoreRoutes, EveryRouteIsGated) { expectEveryRouteGated(kRoutes); }

TEST_F(CoreRoutes, EveryRouteReachesItsOperation) {
    // No links at all, which is why the port list and the interface configuration answer with
    // empty lists.
    fake_.onArgs({"ip", "-pretty", "-detail", "-json", "link", "show"}, Reply{"[]"});
    fake_.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{R"({"interface":[]})"});
    // Gives kernelVersion its 6.1 and, through model and target together, the model name in
    // kVersion.
    fake_.onArgs({"ubus", "-S", "call", "system", "board"},
                 Reply{R"({"kernel":"6.1","model":"Default string Default string","release":{"target":"x86/64"}})"});
    fake_.onArgs({"ubus", "-S", "call", "system", "info"},
                 Reply{R"({"localtime":0,"uptime":5,"memory":{"total":1048576,"available":1048576}})"});
    // Matched by position, since the argument after it is JSON that holds the password: ubus, -S,
    // call and luci are 0 to 3, and setPassword is 4. The size check comes first so that shorter
    // commands are not read past their end. The command itself succeeds, and it is the false in
    // its output that leads to the -100 reply.
    fake_.on([](const platform::exec::Command& c) { return c.argv.size() > 4 && c.argv[4] == "setPassword"; },
             Reply{R"({"result":false})"});
    // Scripts on standard input (the write operations' batches) succeed; everything else fails.
    fake_.onArgs({"bash"}, Reply{});
    // Matches each command it is asked about, so it has to come after the specific replies. Its
    // status 3 surfaces in the check-update row as exit status 3.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 3});
    // Within asks only that the reply contain the row's text, which lets rows such as the
    // statistics ones give just the start of a body.
    expectEveryRouteReaches(kRoutes, ReplyIs::Within);
}

// What the router answers around the routes; none of it reaches the gate or an operation.
TEST_F(CoreRoutes, AnswersAroundTheRoutes) {
    // A GET redirect carries a small HTML page; the other answers' bodies are checked.
    const servertest::Around cases[] = {
        {"POST", "network/mirrowa/enable/", 307, "", kPrefix + "network/mirrowa/enable", ""},
        {"GET", "system/version", 301, "", kPrefix + "system/version/"},
        {"GET", "system/memory/status/", 404, "", "", "404 page not found\n"},
        {"POST", "system/version/", 405, "GET, OPTIONS", "", "Method Not Allowed\n"},
        {"POST", "network/status/", 405, "GET, OPTIONS", "", "Method Not Allowed\n"},
        {"GET", "system/reboot/", 405, "OPTIONS, POST", "", "Method Not Allowed\n"},
        {"OPTIONS", "system/module-settings/", 200, "GET, OPTIONS, POST", "", ""},
        {"OPTIONS", "u/tarnvale/get/", 200, "OPTIONS, POST", "", ""},
    };
    // A redirect goes towards the form that is registered: mirrowa/enable has no final slash and
    // loses it, system/version/ has one and gains it. POST gets 307, which makes the client repeat
    // the method and body, while GET gets 301. The 404 row spells memory correctly, but the route
    // is registered as memery. The Allow lists are in alphabetical order and include OPTIONS.
    expectAnswersAround(cases);
}

TEST_F(CoreRoutes, InstallListIsABareListEvenWhenItCannotBeRead) {
    // The fixture tree has no package metadata folder at all.
    auto seen = serve("GET", "app/install-list/", "", kLive.c_str());
    // A list that cannot be read is still a success here, and the client gets a plain array with
    // no result object around it.
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.body, "[]\n");
}

}  // namespace
