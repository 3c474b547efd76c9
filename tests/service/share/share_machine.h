// A router for the sharing tests: its configuration in a fixture tree, every command
// recorded and answered, and the `uci` batches that ran, read back line by line.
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

namespace sharetest {

using Lines = std::vector<std::string>;
using testsupport::kBg;
using testsupport::Reply;

// Three users (the second unnamed one has no user name), two shares of which the second
// has empty lists.
inline const char* kCorvisk =
    "config global\n\toption enabled '0'\n\toption webdav_port '5005'\n\n"
    "config user\n\toption username 'alice'\n\toption password 'a-pw'\n\n"
    "config user\n\toption password 'orphan'\n\n"
    "config user 'named'\n\toption username 'bob'\n\toption password 'b pw'\n\n"
    "config share\n\toption name 'media'\n\toption path '/mnt/sda1/media'\n"
    "\tlist ro 'alice'\n\tlist rw 'bob'\n\tlist ro 'bob'\n\tlist proto 'samba'\n\n"
    "config share\n\toption name 'docs'\n\toption path '/mnt/sda1/docs'\n";

inline const char* kSamba4 =
    "config samba\n\toption workgroup 'WORKGROUP'\n\toption description 'Orvane'\n\toption macos '1'\n"
    "\toption disable_netbios '0'\n\n"
    "config sambashare\n\toption name 'music'\n\toption path '/mnt/sda1/music'\n";

struct Router {
    testsupport::FixtureTree tree;
    testsupport::FakeExecutor fake;

    Router() {
        tree.write("/etc/config/corvisk", kCorvisk);
        tree.write("/etc/config/samba4", kSamba4);
    }

    // The default route leaves through wan, which holds `address`.
    void answerDump(const std::string& address) {
        fake.onArgs({"ubus", "-S", "call", "network.interface", "dump"},
                    Reply{R"({"interface":[{"interface":"wan","proto":"dhcp","ipv4-address":[{"address":")" + address +
                          R"(","mask":24}],"route":[{"target":"0.0.0.0","mask":0,"nexthop":"192.0.2.1"}]}]})"});
    }

    // Every command succeeds unless an earlier rule answers it.
    void answerTheRest() {
        fake.on([](const platform::exec::Command&) { return true; }, Reply{});
    }

    // The commands run, one entry each: a script without its last line feed, else the words.
    Lines ran() const {
        Lines out;
        for (const auto& call : fake.calls()) out.push_back(testsupport::commandText(call));
        return out;
    }

    // The lines of each `uci` batch that ran, then its follow-up as "then: LINE".
    std::vector<Lines> batches() const {
        std::vector<Lines> out;
        for (const auto& script : fake.scripts()) {
            auto lines = platform::split(script, '\n');
            if (!lines.empty() && lines[0] == utils::kStopOnFailure) lines.erase(lines.begin());
            if (lines.empty() || lines[0] != "uci -q batch <<-'EOF' > /dev/null") continue;
            Lines batch;
            size_t i = 1;
            for (; i < lines.size() && lines[i] != "EOF"; ++i) batch.emplace_back(lines[i]);
            if (i + 1 < lines.size()) batch.push_back("then: " + std::string(lines[i + 1]));
            out.push_back(std::move(batch));
        }
        return out;
    }
};

using testsupport::Body;
using testsupport::reply;

// A JSON string for a text.
inline std::string json(std::string_view text) { return *platform::json::marshal(std::string(text)); }

}  // namespace sharetest
