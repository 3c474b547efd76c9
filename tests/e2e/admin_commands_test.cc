// The administration sub-commands and the generated help in the sandbox, on the demo router
// tree: what each prints, its exit status, and what it changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarnvale_sandbox.h"

namespace {

// `run NAME COMMAND...` prints "== NAME", the command's standard output and its status.
const char* kPrelude = R"sh(
set -u
run() {
    local name=$1
    shift
    echo "== $name"
    "$@" </dev/null
    echo "status $?"
}
)sh";

using AdminCommands = e2e::TarnvaleSandbox;

// The sub-commands run in one shell on one router tree, so their order matters: "changes" has to
// come after the refused calls and before the accepted one, and "show again" reads what "lan"
// stored.
TEST_F(AdminCommands, LanAddress) {
    auto r = sandbox_.shell(std::string(kPrelude) + R"sh(
run "show" tarnvale showLanIP
run "lan without an address" tarnvale lan
run "lan with a bad mask" tarnvale lan -ip 192.168.7.1 -mask 255.0.255.0
echo "== changes"
uci changes
run "lan" tarnvale lan --ip=192.168.7.1 -mask 255.255.0.0
run "show again" tarnvale showLanIP
run "lan with an unknown flag" tarnvale lan -port 1
)sh");
    // This is the status of the whole script, which ends with the echo in run. Each sub-command's
    // own status is part of its block.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = e2e::blocks(r.out);
    EXPECT_EQ(b["show"], "lanIp= 192.168.100.1\nstatus 0\n");
    EXPECT_EQ(b["lan without an address"], "ip=  mask= 255.255.255.0\nstatus 0\n");
    EXPECT_EQ(b["lan with a bad mask"], "ip= 192.168.7.1 mask= 255.0.255.0\nstatus 0\n");
    // The call without an address and the one with a broken mask print their values and exit with
    // 0 just as an accepted one does, so the empty change list is what shows that they stored
    // nothing.
    EXPECT_EQ(b["changes"], "");
    EXPECT_EQ(b["lan"], "ip= 192.168.7.1 mask= 255.255.0.0\nstatus 0\n");
    EXPECT_EQ(b["show again"], "lanIp= 192.168.7.1\nstatus 0\n");
    // Only the end is compared, which leaves room for other output before the error.
    EXPECT_THAT(b["lan with an unknown flag"],
                testing::EndsWith("run command failed, err= flag provided but not defined: -port\nstatus 0\n"));
}

TEST_F(AdminCommands, TransparentGateway) {
    sandbox_.fixture().write("/etc/fake-ubus/service/event.json", "{}");
    auto r = sandbox_.shell(std::string(kPrelude) + R"sh(
run "get" tarnvale get-transparent-gateway
run "refused" tarnvale set-transparent-gateway -ip 192.168.50.300 -gateway 192.168.50.1 -dns 192.168.50.1
run "refused as json" tarnvale set-transparent-gateway -json -ip 192.168.50.2 -gateway 192.168.50.1
echo "== changes"
uci changes
run "set" tarnvale set-transparent-gateway -ip 192.168.50.2 -gateway 192.168.50.1 -dns 192.168.50.1 -dhcp -json
run "get again" tarnvale get-transparent-gateway
)sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = e2e::blocks(r.out);
    // The gateway and DNS keys are absent until they are set; compare "get again".
    EXPECT_EQ(b["get"], R"({"enableDhcp":true,"staticLanIp":"192.168.100.1","subnetMask":"255.255.255.0"})"
                        "\nstatus 0\n");
    EXPECT_EQ(b["refused"], "FAILED, err= not a valid IP\nstatus 0\n");
    // The error's text first: "message" comes before "result".
    EXPECT_EQ(b["refused as json"], R"({"message":"missing params","result":"FAILED"})"
                                    "\nstatus 0\n");
    EXPECT_EQ(b["changes"], "");
    EXPECT_EQ(b["set"], "{\"result\":\"OK\"}\nstatus 0\n");
    EXPECT_EQ(b["get again"], R"({"enableDhcp":true,"gateway":"192.168.50.1","staticDnsIp":"192.168.50.1",)"
                              R"("staticLanIp":"192.168.50.2","subnetMask":"255.255.255.0"})"
                              "\nstatus 0\n");
    // Only the accepted set-up took the fallback uplink down.
    EXPECT_EQ(sandbox_.calls(), (std::vector<std::vector<std::string>>{{"ifdown", "planb"}}));
}

}  // namespace
