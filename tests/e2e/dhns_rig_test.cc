// Namespace access end to end on a LAN of the sandbox's own: the router's bridge, and a foreign
// host whose DHCP server (dnsmasq) serves it. tarnvale serve probes the LAN with the real udhcpc,
// makes the namespace dhns with the real ip, starts the namespace process there through the
// start script, hands it the leased address over a reverse connection, and the namespace's web
// and SSH ports tunnel to the router's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tarnvale_sandbox.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;

const char* kNetwork = R"(config device
	option name 'br-lan'
	option type 'bridge'
	list ports 'eth1'

config interface 'lan'
	option device 'br-lan'
	option proto 'static'
	option ipaddr '192.168.1.1'
	option netmask '255.255.255.0'
)";

// udhcpc's event script: a lease goes to the service.
const char* kDhcpValid = R"(#!/bin/sh
[ "$1" = bound ] || exit 0
exec tarnvale dhcpValid
)";

// The start script: dheth1's addresses are watched from before the namespace process runs.
const char* kStartDhns = R"(#!/bin/bash
ip -o -4 monitor address >>/tmp/dheth1.log 2>&1 &
exec tarnvale dhns 2>>/tmp/dhns.log
)";

// The network service's reload: netifd would put dheth0 on the bridge; the rig does.
const char* kNetworkService = R"(#!/bin/bash
printf '%q %q\n' network "$1" >>"$TV_FAKE_LOG"
ip link set dheth0 master br-lan 2>/dev/null
ip link set dheth0 up 2>/dev/null
exit 0
)";

// Echoes every byte back: the router's web and SSH servers.
const char* kEcho = R"(
import socket, sys, threading
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
def echo(c):
    while True:
        b = c.recv(65536)
        if not b:
            break
        c.sendall(b)
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=echo, args=(c,), daemon=True).start()
)";

// Sends 1 MiB through a port of the namespace while reading it back; prints what came back.
const char* kClient = R"(
import hashlib, os, socket, sys, threading
data = os.urandom(1 << 20)
c = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=60)
threading.Thread(target=c.sendall, args=(data,), daemon=True).start()
back = bytearray()
while len(back) < len(data):
    b = c.recv(65536)
    if not b:
        break
    back += b
c.close()
print(sys.argv[1], len(back), "same" if bytes(back) == data else "different")
)";

const std::string kRig = e2e::kShellWaits + R"sh(
set -u
# `waitfor TEST` evaluates the shell text TEST until it holds.
waitfor() { eventually eval "$1" || { echo "timed out: $1"; return 1; }; }
# The LAN: the router's bridge, and a foreign host on it with a DHCP server.
ip link add br-lan type bridge
ip addr add 192.168.1.1/24 dev br-lan
ip link set br-lan up
ip netns add foreign
ip link add fo0 type veth peer name fo1
ip link set fo1 netns foreign
ip link set fo0 master br-lan up
ip netns exec foreign ip addr add 10.9.0.1/24 dev fo1
ip netns exec foreign ip link set fo1 up
ip netns exec foreign dnsmasq --no-resolv --port=0 --interface=fo1 --bind-interfaces \
    --dhcp-range=10.9.0.50,10.9.0.59,255.255.255.0,2m --dhcp-leasefile=/tmp/foreign.leases \
    --pid-file=/tmp/foreign.pid
python3 "$TOOLS/echo.py" 80 &
python3 "$TOOLS/echo.py" 22 &
waitfor ': 2>/dev/null </dev/tcp/127.0.0.1/80 && : 2>/dev/null </dev/tcp/127.0.0.1/22'
STTRACE=service tarnvale serve --unix /var/run/tarnvale/local.sock >/tmp/serve.log 2>&1 &
waitfor '[[ -S /var/run/tarnvale/local.sock ]]'
echo "== notice"
tarnvale uciChange
# Probe, lease, namespace, address, and (still offline) planb with dheth1 flushed again.
waitfor 'grep -q "ifup planb" "$TV_FAKE_LOG"'
waitfor '(($(grep -c "killall startdhns" "$TV_FAKE_LOG") >= 2))'
# The flush follows the second killall; the monitor writes it down when it sees it.
waitfor 'grep -q "^Deleted [0-9]*: dheth1 " /tmp/dheth1.log'
echo "== lease"
grep -o 'got dhcp info= .*' /tmp/serve.log
echo "== dheth1"
sed -nE 's/^(Deleted )?[0-9]+: (dheth1) +inet ([0-9./]+).*/\1\2 \3/p' /tmp/dheth1.log
echo "== probe"
[[ -e /tmp/run/udhns.pid ]] && echo "pid file left" || echo "no pid file"
echo "== tunnels"
ip netns exec dhns ip link set lo up
ip netns exec dhns python3 "$TOOLS/client.py" 80
ip netns exec dhns python3 "$TOOLS/client.py" 22
echo "== errors"
grep -E 'create dhns interface err|check network failed|remote dial failed' /tmp/serve.log
cat /tmp/dhns.log
)sh";

class DhnsRig : public e2e::TarnvaleSandbox {
protected:
    void SetUp() override {
        e2e::TarnvaleSandbox::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"/usr/bin/python3", "/usr/sbin/dnsmasq", "/usr/sbin/udhcpc"}) {
            if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is missing";
        }
        std::filesystem::create_symlink("/usr/bin/python3", tools_ + "/python3");
        auto& tree = sandbox_.fixture();
        tree.write("/etc/config/tarnvale", "config tarnvale 'main'\n\toption disable_dhns '0'\n");
        tree.write("/etc/config/network", kNetwork);
        tree.write("/etc/fake-ubus/network.interface/status.json", R"({"up":true})");
        tree.write("/usr/libexec/tarnvale/dhcpvalid.sh", kDhcpValid, 0755);
        writeTool("echo.py", kEcho);
        writeTool("client.py", kClient);
        sandbox_.setEnv("TOOLS", tools_);
        sandbox_.useRealNetwork();
        sandbox_.addTool("/usr/sbin/startdhns", writeTool("startdhns.sh", kStartDhns));
        sandbox_.addTool("/etc/init.d/network", writeTool("network.sh", kNetworkService));
    }

    // A file of the rig beside the tool links, out of the router's folders.
    std::string writeTool(const std::string& name, const char* text) {
        std::string path = tools_ + "/" + name;
        std::ofstream(path) << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
};

TEST_F(DhnsRig, ForeignDhcpServerOnTheLan) {
    auto r = sandbox_.shell(kRig);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto b = e2e::blocks(r.out);
    EXPECT_EQ(b["notice"], "OK\n");
    EXPECT_THAT(b["lease"],
                ContainsRegex("^got dhcp info= \\{10\\.9\\.0\\.5[0-9] 10\\.9\\.0\\.1 255\\.255\\.255\\.0 \\}\n$"));
    // Held through the namespace process, then flushed once planb took over.
    EXPECT_THAT(b["dheth1"], MatchesRegex("dheth1 10\\.9\\.0\\.5[0-9]/24\nDeleted dheth1 10\\.9\\.0\\.5[0-9]/24\n"));
    EXPECT_EQ(b["probe"], "no pid file\n");
    EXPECT_EQ(b["tunnels"], "80 1048576 same\n22 1048576 same\n");
    EXPECT_EQ(b["errors"], "");
    EXPECT_EQ(sandbox_.calls(), (std::vector<std::vector<std::string>>{{"network", "reload"},
                                                                       {"killall", "startdhns"},
                                                                       {"network", "reload"},
                                                                       {"ifup", "planb"},
                                                                       {"killall", "startdhns"}}));
    std::string network = sandbox_.fixture().read("/etc/config/network");
    EXPECT_THAT(network, HasSubstr("list ports 'dheth0'"));
    EXPECT_THAT(network, HasSubstr("config interface 'planb'\n\toption proto 'dhcp'\n\toption device 'br-lan'\n"
                                   "\toption auto '0'\n"));
}

}  // namespace
