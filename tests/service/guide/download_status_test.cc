// The download services' state: installed or not, running, and their options read back.
#include "service/guide/download_status.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fake_executor.h"
#include "support/op_reply.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::Reply;

// A router with these init scripts, these running programs and these stored options.
struct Machine {
    // Init script names, which need not equal the process names in `running`: aria2 is installed
    // as "aria2" but runs as "aria2c".
    std::vector<std::string> installed;
    std::vector<std::string> running;
    // Keyed by the full path handed to `uci get`, such as "aria2.main.dir". A key left out here
    // reads as an entry uci does not have.
    std::map<std::string, std::string> options;
};

// Builds a fresh executor for each call, so no answer leaks from one case to the next, and returns
// the service's reply as JSON text.
std::string statusOf(const Machine& m) {
    FakeExecutor fake;
    for (const char* name : {"aria2", "qbittorrent", "transmission"}) {
        bool there = std::find(m.installed.begin(), m.installed.end(), name) != m.installed.end();
        // Answers are keyed by the script's text, so this string has to follow the service's own
        // check when that changes.
        fake.onScript(std::string("[ -e /etc/init.d/") + name + " ] && echo true || echo false",
                      Reply{there ? "true\n" : "false\n"});
    }
    for (const char* process : {"aria2c", "qbittorrent", "transmission"}) {
        bool runs = std::find(m.running.begin(), m.running.end(), process) != m.running.end();
        // The pattern accepts the name at the start or after a slash, with no further slash behind
        // it: "aria2c" and "/usr/bin/aria2c" match, "/opt/aria2c/run" does not. pgrep exits with 1
        // when nothing matches.
        fake.onArgs({"pgrep", std::string("(^|/)") + process + "[^/]*$"}, runs ? Reply{"42\n"} : Reply{.status = 1});
    }
    for (const auto& [key, value] : m.options) fake.onScript("uci get '" + key + "'", Reply{value + "\n"});
    // Catches the keys not stored above. It comes after them because the specific answers have to
    // win over this general one.
    fake.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("uci get '"); },
            Reply{.err = "uci: Entry not found", .status = 1});
    return testsupport::reply(service::GuideGetDownloadServiceStatus(platform::Context::background()));
}

TEST(DownloadServiceStatus, FromScriptsProcessesAndOptions) {
    const std::string none = R"("qbittorrent":{"status":"not installed"},"transmission":{"status":"not installed"})";
    struct Case {
        const char* name;
        Machine m;
        std::string want;
    };
    // Options that are not set drop out of the reply, except aria2's port, which becomes 6800. A
    // service without an init script shows its status alone, and `none` is that ending for the two
    // services a case leaves out.
    const Case cases[] = {
        {"nothing installed", {}, R"({"result":{"aria2":{"status":"not installed"},)" + none + "}}"},
        {"aria2 running with every option",
         {{"aria2"},
          {"aria2c"},
          {{"aria2.main.config_dir", "/etc/aria2"},
           {"aria2.main.dir", "/mnt/sda1/dl"},
           {"aria2.main.rpc_secret", "s3cr3t"},
           {"aria2.main.rpc_listen_port", "6801"}}},
         R"({"result":{"aria2":{"configPath":"/etc/aria2","downloadPath":"/mnt/sda1/dl","rpcPort":6801,)"
         R"("rpcToken":"s3cr3t","status":"running","webPath":"/ariang"},)" +
             none + "}}"},
        {"aria2 stopped without options: the default port",
         {{"aria2"}, {}, {}},
         R"({"result":{"aria2":{"rpcPort":6800,"status":"stopped","webPath":"/ariang"},)" + none + "}}"},
        {"qBittorrent and Transmission with their ports; an unset one leaves a bare colon",
         {{"qbittorrent", "transmission"},
          {"transmission"},
          {{"qbittorrent.main.profile", "/etc/qbt"},
           {"qbittorrent.main.SavePath", "/mnt/sda1/q"},
           {"transmission.@transmission[0].config_dir", "/etc/tr"},
           {"transmission.@transmission[0].download_dir", "/mnt/sda1/t"},
           {"transmission.@transmission[0].rpc_port", "9091"}}},
         R"({"result":{"aria2":{"status":"not installed"},)"
         R"("qbittorrent":{"configPath":"/etc/qbt","downloadPath":"/mnt/sda1/q","status":"stopped","webPath":":"},)"
         R"("transmission":{"configPath":"/etc/tr","downloadPath":"/mnt/sda1/t","status":"running",)"
         R"("webPath":":9091"}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(c.m), c.want);
    }
}

// The reply's keys are in alphabetical order and no other option is set, so aria2's object opens
// with "rpcPort" or, when the port is dropped, with "status". Text and negative numbers drop it,
// an empty value gives 6800, and a number too large stops at 4294967295, which is 2^32 - 1.
TEST(DownloadServiceStatus, Aria2PortAsAnUnsigned32BitNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"6801", R"("rpcPort":6801)"},
        {"", R"("rpcPort":6800)"},
        {"port", R"("status")"},
        {"-1", R"("status")"},
        {"99999999999", R"("rpcPort":4294967295)"},
    };
    for (const auto& [stored, want] : cases) {
        SCOPED_TRACE(stored);
        auto got = statusOf({{"aria2"}, {}, {{"aria2.main.rpc_listen_port", stored}}});
        // Searching from the opening brace of the aria2 object pins its first key. A bare search
        // for "status" would succeed even with a wrong port in front of it.
        EXPECT_NE(got.find(std::string(R"({"result":{"aria2":{)") + want), std::string::npos) << got;
    }
}

}  // namespace
