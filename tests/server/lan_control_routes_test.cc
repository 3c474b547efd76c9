// The LAN-control and wireless route table: every row behind the gate and bound
// to its operation, the write replies of each group, and what the router
// answers around the rows (no "u/" twins, 405 on the other method).
#include <gtest/gtest.h>

#include <mutex>

#include "lib/logger/default_logger.h"
#include "route_table_fixture.h"
#include "service/wifi/wifi_drivers.h"
#include "uci/tree.h"

namespace {

using testsupport::Reply;

using servertest::kLive;

// A connection-tracking table that is always empty.
class NoFlows : public service::ConntrackSource {
public:
    // An empty Error means success, so the statistics see a working source.
    platform::Error open() override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    // The visitor is never called, so no traffic is ever counted. That is why the speed rows
    // expect an empty list or empty items.
    platform::Error dump(const platform::Context&, const service::FlowVisitor&) override { return {}; }
};

// A board whose Wi-Fi driver fits, with its settings as they are.
constexpr const char* kWireless =
    "config wifi-device 'mt798111'\n\toption type 'mtk'\n\toption band '2g'\n"
    "config wifi-device 'mt798112'\n\toption type 'mtk'\n\toption band '5g'\n"
    "config wifi-iface 'wifi2g'\n\toption device 'mt798111'\n\toption ssid 'home'\n\toption encryption 'psk2'\n"
    "\toption key 'secret12'\n\toption ifname 'ra0'\n"
    "config wifi-iface 'wifi5g'\n\toption device 'mt798112'\n\toption ssid 'home-5'\n\toption encryption 'psk2'\n"
    "\toption key 'secret55'\n\toption ifname 'rax0'\n";
// Repeats the names and keys of kWireless exactly, so the setup row asks for what is already
// configured and can succeed without needing any command to be seen.
constexpr const char* kSetupAsItIs = R"({"wifi2g":{"ifaceName":"wifi2g","ssid":"home","key":"secret12"},)"
                                     R"("wifi5g":{"ifaceName":"wifi5g","ssid":"home-5","key":"secret55"}})";

// Gives the routes a backend with flowless LAN statistics and a small set of config files.
// Commands get no answers here: a test that expects operations to run calls answerCommands()
// first, while the gate and router tests leave it out because nothing may run.
class LanControlRoutes : public servertest::RouteTable {
protected:
    void SetUp() override {
        // SetUp runs before each test in one process, while the drivers go into a selector that is
        // not part of the fixture. The flag keeps them from being registered again for each test.
        static std::once_flag registered;
        std::call_once(registered, [] { service::registerWifiDrivers(service::wifiSelector()); });
        // The statistics are put into s_ before build(), so the backend already has them when the
        // routes are made.
        s_.lstats = std::make_unique<service::LanStats>(service::systemSamplerClock(), logger::Default(),
                                                        std::make_unique<NoFlows>());
        build();
        fx_.write("/etc/config/wireless", kWireless);
        (void)uci::LoadConfig("wireless", true);
        fx_.write("/etc/config/dhcp", "config dhcp 'lan'\n");
        // This single unnamed section is the one that @eqos[0] addresses in the command expected
        // from enableSpeedLimit.
        fx_.write("/etc/config/eqos", "config eqos\n");
        fx_.write("/etc/config/firewall", "config zone\n");
        // The ARP table has its heading line and no entries, so it contributes no devices to the
        // listings.
        fx_.write("/proc/net/arp", "IP address       HW type     Flags       HW address            Mask     Device\n");
    }

    // The operations' commands: the LAN's state and device; scripts succeed; the rest fails.
    void answerCommands() {
        // Rules go from narrow to broad, because the last one matches everything and would
        // otherwise take the commands meant for the others.
        fake_.onArgs({"ubus", "-S", "call", "network.interface.lan", "status"},
                     Reply{R"({"ipv4-address":[{"address":"192.168.1.1","mask":24}]})"});
        // Matches by the fourth argument, and the size is tested first so that argv[3] exists. The
        // ubus status call above is not caught here, since its fourth argument is
        // "network.interface.lan" and not plain "lan".
        fake_.on([](const platform::exec::Command& c) { return c.argv.size() > 3 && c.argv[3] == "lan"; },
                 Reply{"br-lan\n"});
        fake_.onArgs({"bash"}, Reply{});
        // Whatever is left exits with 3 and prints nothing, so operations must cope with failing
        // lookups. The device list, for one, still has to answer with its dhcpTags.
        fake_.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 3});
    }
};

// Every row of both groups in table order, and what shows that the request reached its
// operation: a text of the reply (all of it for the writes) and a text of a command it ran.
struct Row {
    const char* method;
    const char* path;
    const char* body;
    // A text that ends in a newline is compared as the whole body; any other is only searched for
    // within it.
    const char* reply;
    // An empty text is found in any string, so for those rows the command check passes whatever
    // ran, and the reply alone is the proof.
    const char* ran;
};
// The bodies are chosen so that each operation leaves a recognisable trace. Unknown interface and
// device names give "device not found", and the writes show the uci line they produce: dhcpEnabled
// false becomes ignore=1, and the address AA:00:00:00:00:05 loses its colons to name the rule
// BL_AA0000000005.
const Row kRows[] = {
    {"GET", "wireless/list-iface/", "", R"({"result":{"ifaces":[)", ""},
    {"POST", "wireless/enable-iface/", R"({"ifaceName":"no such"})", R"({"error":"device not found","success":-1000})",
     ""},
    {"POST", "wireless/set-device-power/", R"({"device":"nosuch","txpower":50})",
     R"({"error":"device not found","success":-1000})", ""},
    {"POST", "wireless/edit-iface/", R"({"ifaceName":"a b","encryption":"OPEN"})",
     R"({"error":"device not found","success":-1000})", ""},
    {"POST", "wireless/setup/", kSetupAsItIs, "{\"success\":0}\n", ""},
    {"GET", "lanctrl/speedsForDevices/", "", "{\"result\":[]}\n", ""},
    {"POST", "lanctrl/speedsForOneDevice/", R"({"ip":"192.168.1.5"})", R"({"result":{"items":[],"slots":12}})", ""},
    {"POST", "lanctrl/dhcpTagsConfig/", R"({"action":"add","tagName":"tv","tagTitle":"TV","dhcpOption":["3,1.1.1.1"]})",
     "{}\n", "add_list dhcp.tv.dhcp_option='3,1.1.1.1'"},
    {"POST", "lanctrl/dhcpGatewayConfig/", R"({"dhcpEnabled":false})", "{}\n", "uci set dhcp.lan.ignore=1"},
    {"POST", "lanctrl/speedLimitConfig/", R"({"action":"add","mac":"AA:00:00:00:00:05"})", "{}\n",
     "uci set firewall.@rule[-1].name='BL_AA0000000005'"},
    {"POST", "lanctrl/enableSpeedLimit/", R"({"enabled":true})", "{}\n", "uci set eqos.@eqos[0].download='2000'"},
    {"POST", "lanctrl/enableFloatGateway/", R"({"role":"main","enabled":true,"setIP":"192.168.1.2"})", "{}\n",
     "uci set drifthost.main.set_ip='192.168.1.2'"},
    {"POST", "lanctrl/staticDeviceConfig/", R"({"action":"add","assignedMac":"AA:00:00:00:00:05","hostname":"pc"})",
     "{}\n", "uci set dhcp.@host[-1].name='pc'"},
    {"GET", "lanctrl/globalConfigs/", "", R"({"result":{"dhcpGlobal":{"dhcpEnabled":true,)",
     "network.interface.lan status"},
    {"GET", "lanctrl/listDevices/", "", R"({"result":{"dhcpTags":[)", "luci-rpc getHostHints"},
    {"GET", "lanctrl/listStaticDevices/", "", "{\"result\":[]}\n", "network.interface.lan status"},
    {"GET", "lanctrl/listSpeedLimitedDevices/", "", "{\"result\":[]}\n", "network_get_device"},
};

TEST_F(LanControlRoutes, EveryRowIsGated) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        // No session argument is passed, so the request must stop at the gate even though its body
        // is valid.
        auto seen = serve(row.method, row.path, row.body);
        EXPECT_EQ(seen.status, 200);
        EXPECT_EQ(seen.body, "{\"success\":-1001}\n");
    }
    // Looks at the whole test at once: no row may have started a command before being refused.
    EXPECT_EQ(commands(), "");
}

TEST_F(LanControlRoutes, EveryRowReachesItsOperation) {
    answerCommands();
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        // Calls pile up in the fake over the whole loop. Remembering the count here limits the
        // later search to this row's commands, so a row cannot pass on a command left by an
        // earlier one.
        size_t before = fake_.calls().size();
        auto seen = serve(row.method, row.path, row.body, kLive.c_str());
        EXPECT_EQ(seen.status, 200);
        // For example "{}\n" must be the entire reply, while {"result":{"ifaces":[ has no newline
        // and only has to occur, which leaves the rest of the listing open.
        if (std::string(row.reply).ends_with("\n")) {
            EXPECT_EQ(seen.body, row.reply);
        } else {
            EXPECT_NE(seen.body.find(row.reply), std::string::npos) << seen.body;
        }
        EXPECT_NE(commands(before).find(row.ran), std::string::npos) << commands(before);
    }
}

TEST_F(LanControlRoutes, FailuresAnswerTheEnvelope) {
    answerCommands();
    // A LAN-control write's error; a body that does not decode.
    EXPECT_EQ(serve("POST", "lanctrl/staticDeviceConfig/", R"({"action":"add"})", kLive.c_str()).body,
              "{\"error\":\"mac address is required\",\"success\":-1000}\n");
    // A lone brace is cut-off JSON. The wording of the decoder's message is part of the reply, so
    // it is compared too.
    EXPECT_EQ(serve("POST", "lanctrl/dhcpTagsConfig/", "{", kLive.c_str()).body,
              "{\"error\":\"unexpected EOF\",\"success\":-1000}\n");
    // No Wi-Fi driver fits the board.
    fx_.write("/etc/config/wireless", "config wifi-device 'radio0'\n\toption type 'mac80211'\n");
    // The interface name exists in the usual settings, but the file now holds only a mac80211
    // radio. The answer has its own code, -10001, and a scope, which sets it apart from the plain
    // -1000 errors.
    EXPECT_EQ(serve("POST", "wireless/edit-iface/", R"({"ifaceName":"wifi2g"})", kLive.c_str()).body,
              "{\"error\":\"wireless not compatible\",\"scope\":\"wireless\",\"success\":-10001}\n");
}

// Sends live requests that the router itself must answer, so a 405 or 404 here cannot come from
// the login gate.
TEST_F(LanControlRoutes, AnswersAroundTheRows) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        bool isGet = std::string(row.method) == "GET";
        // Each path has one method in this table, so swapping GET and POST always hits a known
        // path with a method it does not take.
        auto other = serve(isGet ? "POST" : "GET", row.path, "", kLive.c_str());
        EXPECT_EQ(other.status, 405);
        EXPECT_EQ(other.allow, isGet ? "GET, OPTIONS" : "OPTIONS, POST");
        EXPECT_EQ(other.body, "Method Not Allowed\n");
        // The row's own method is used, so the 404 shows that the path under "u/" is unknown, not
        // that the method is wrong.
        auto twin = serve(row.method, std::string("u/") + row.path, "", kLive.c_str());
        EXPECT_EQ(twin.status, 404);
    }
    EXPECT_EQ(commands(), "");
}

}  // namespace
