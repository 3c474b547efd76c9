// A router for the network set-up tests: its configuration in a fixture tree, and
// every command answered (successfully unless a test says otherwise) and recorded.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/io.h"
#include "platform/json/writer.h"
#include "platform/strings.h"
#include "support/background.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"
#include "support/op_reply.h"
#include "utils/batch.h"

namespace guidetest {

using Lines = std::vector<std::string>;
using testsupport::kBg;
using testsupport::Reply;

// A static LAN with a DHCP server, a DHCP WAN, and a LAN zone that is unnamed, so its
// section is addressed as a selector.
inline const char* kNetwork =
    "config interface 'lan'\n\toption device 'br-lan'\n\toption proto 'static'\n"
    "\toption ipaddr '192.168.100.1'\n\toption netmask '255.255.255.0'\n\n"
    "config interface 'wan'\n\toption device 'eth0'\n\toption proto 'dhcp'\n";
inline const char* kDhcp =
    "config dhcp 'lan'\n\toption interface 'lan'\n\toption start '100'\n\toption limit '150'\n"
    "\toption leasetime '12h'\n";
inline const char* kFirewall =
    "config zone\n\toption name 'wan'\n\toption masq '1'\n\n"
    "config zone\n\toption name 'lan'\n\tlist network 'lan'\n";

// What every DNS change starts with: the stored servers and peer DNS of WAN and LAN go.
inline const std::string kDropDns =
    "uci del network.wan.dns\nuci del network.wan.peerdns\nuci del network.lan.dns\nuci del network.lan.peerdns";

struct Router {
    testsupport::FixtureTree tree;
    testsupport::FakeExecutor fake;

    Router() {
        tree.write("/etc/config/network", kNetwork);
        tree.write("/etc/config/dhcp", kDhcp);
        tree.write("/etc/config/firewall", kFirewall);
    }

    // Every command succeeds unless an earlier rule answers it.
    void answerTheRest() {
        fake.on([](const platform::exec::Command&) { return true; }, testsupport::Reply{});
    }

    // The commands run, one entry each: a script's lines without the final line feed, the
    // argument list joined by blanks otherwise, and a commit-and-apply script as "commit P Q"
    // ("commit P Q, last line decides" when a failed commit does not stop it).
    std::vector<std::string> ran() const {
        std::vector<std::string> out;
        for (const auto& call : fake.calls()) out.push_back(asCommit(testsupport::commandText(call)));
        return out;
    }

private:
    // "commit P Q" for a script made only of commits, each with its change event; else the script.
    static std::string asCommit(const std::string& script) {
        auto lines = platform::split(script, '\n');
        const bool checked = !lines.empty() && lines[0] == utils::kStopOnFailure;
        if (checked) lines.erase(lines.begin());
        if (lines.empty() || lines.size() % 2 != 0) return script;
        std::string packages = "commit";
        for (size_t i = 0; i < lines.size(); i += 2) {
            if (!lines[i].starts_with("uci commit ")) return script;
            std::string_view pkg = lines[i].substr(11);
            std::string event =
                fmt::format(R"(ubus call service event '{{"type":"config.change", "data":{{"package":"{}"}}}}')", pkg);
            if (lines[i + 1] != event) return script;
            packages += " " + std::string(pkg);
        }
        return checked ? packages : packages + ", last line decides";
    }
};

using testsupport::Body;
using testsupport::reply;

// A write operation's reply and the commands it ran, on a fresh router where every command succeeds.
template <class Op>
std::pair<std::string, Lines> post(Op op, const std::string& body) {
    Router router;
    router.answerTheRest();
    Body b(body);
    std::string got = reply(op(kBg, b));
    return {got, router.ran()};
}

}  // namespace guidetest
