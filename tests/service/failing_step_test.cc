// A script whose middle step fails must fail its operation: the scripts of the storage,
// sharing and guide code run in real bash over stubs, one step made to fail at a time. Steps
// whose failure means nothing (an option that may be absent) still let the operation succeed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/io.h"
#include "service/guide/download_path.h"
#include "service/guide/guide_interface_staging.h"
#include "service/guide/tunnel.h"
#include "service/share/melkory_switch.h"
#include "service/share/share_protocols.h"
#include "service/share/share_users.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"
#include "service/storage/raid_config.h"
#include "support/background.h"
#include "support/fixture_tree.h"
#include "support/stub_shell.h"
#include "utils/uci_batch.h"

namespace {

using platform::Error;
using testsupport::kBg;

Error withBody(Error (*op)(const platform::Context&, platform::io::Reader&), const std::string& body) {
    platform::io::StringReader r(body);
    return op(kBg, r);
}

template <class T>
Error errorOf(const platform::Result<T>& r) {
    return r ? Error() : r.error();
}

Error addFstabError(const std::string& uuid) { return errorOf(service::addFstab(kBg, uuid, "/mnt/new", false)); }

const service::InterfaceSetting kStatic{
    .proto = "static", .ip = "203.0.113.5", .mask = "255.255.255.0", .gateway = "203.0.113.1"};

struct StepCase {
    const char* name;
    std::function<Error()> run;
    std::string failing;  // the step made to fail
    bool fails;           // whether the operation must fail then
};

TEST(FailingStep, DecidesTheOutcomeOfItsScript) {
    const StepCase cases[] = {
        // The fstab entry of a mount: a target that was not written must not be answered.
        {"new fstab entry", [] { return addFstabError("n3w"); }, "uci set fstab.@mount[-1].target=", true},
        {"new fstab entry", [] { return addFstabError("n3w"); }, "uci add fstab mount", true},
        {"fstab entry in place", [] { return addFstabError("0ld"); }, "uci set fstab.cfg1.target=", true},
        {"commit and block mount", [] { return service::commitFstabAndBlockMount(kBg); }, "uci commit fstab", true},
        {"mount", [] { return service::mountDevice(kBg, "/dev/sdb1", "/mnt/stub-shell-none/x"); }, "mkdir -p", true},
        {"erase", [] { return service::eraseDisk(kBg, "/dev/sdb"); }, "dd if=/dev/zero", true},
        {"mdadm list", [] { return service::gen_mdadm_config(kBg); }, "uci set mdadm.@array[-1].device=", true},
        {"mdadm list", [] { return service::gen_mdadm_config(kBg); }, "uci commit mdadm", true},
        {"mdadm list", [] { return service::gen_mdadm_config(kBg); }, "/etc/init.d/mdadm enable", false},
        // Sharing: the service's reload or restart must not hide a change that was not saved.
        {"share user", [] { return withBody(service::ShareUserCreate, R"({"userName":"bob","password":"pw"})"); },
         "commit corvisk", true},
        {"samba options",
         [] { return withBody(service::ShareSambaConfigUpdate, R"({"workgroup":"W","description":"D"})"); },
         "commit samba4", true},
        {"remote-file switch", [] { return errorOf(service::NasServiceMelkoryEnable(kBg)); }, "uci commit melkory",
         true},
        // The guide.
        {"tunnel token", [] { return withBody(service::GuidePostZUNMESH, R"({"token":"t0k"})"); }, "uci commit zunmesh",
         true},
        {"manual DNS", [] { return service::uciSetDNSWithoutCommit(kBg, "wan", "manual", {"9.9.9.9"}); },
         "uci set network.wan.peerdns=0", true},
        {"manual DNS", [] { return service::uciSetDNSWithoutCommit(kBg, "wan", "manual", {"9.9.9.9"}); },
         "uci del network.wan.dns", false},
        {"static address", [] { return service::uciSetInterfaceWithoutCommit(kBg, "wan", kStatic); },
         "uci set network.wan.ipaddr=", true},
        {"static address", [] { return service::uciSetInterfaceWithoutCommit(kBg, "wan", kStatic); },
         "uci set network.wan.gateway=", true},
        {"static address", [] { return service::uciSetInterfaceWithoutCommit(kBg, "wan", kStatic); },
         "uci del network.wan.ipaddr", false},
        {"static address", [] { return service::uciSetInterfaceWithoutCommit(kBg, "wan", kStatic); },
         "uci set network.lan.defaultroute=0", false},  // a LAN without that section: only a warning
        {"download folder", [] { return service::mkDlDir(kBg, "/mnt/stub-shell-none/dl"); }, "mkdir -p", true},
        {"commit and apply",
         [] {
             return utils::UciCommitAndApplyChecked(kBg, {"network", "dhcp"});
         },
         "uci commit network", true},
        // The plain form keeps the last line's status: the LAN's list names dnsmasq, which has no package.
        {"plain commit and apply",
         [] {
             return utils::UciCommitAndApply(kBg, {"dhcp", "dnsmasq"});
         },
         "uci commit dnsmasq", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", failing: " + c.failing);
        testsupport::FixtureTree fx;
        fx.write("/etc/config/fstab", "config mount 'cfg1'\n\toption uuid '0ld'\n\toption target '/mnt/old'\n");
        fx.write("/etc/config/mdadm", "config mdadm\n\toption email 'root'\n");
        fx.write("/etc/config/corvisk", "config global\n");
        fx.write("/etc/config/samba4", "config samba\n");
        testsupport::StubShell shell;
        shell.outputs = {{"mdadm -Ds", "ARRAY /dev/md0 metadata=1.2 UUID=0a:0b:0c:0d\n"},
                         {"uci get melkory.@melkory[0].enabled", "0\n"},
                         {"uci get melkory.@melkory[0].port", "8000\n"}};
        testsupport::FakeExecutor fake;
        fake.on([](const auto& cmd) { return !testsupport::scriptOf(cmd).empty(); }, shell.reply());

        ASSERT_FALSE(c.run()) << "without a failing step";
        const auto clean = shell.calls();
        bool reached = false;
        for (const auto& call : clean) reached = reached || call.find(c.failing) != std::string::npos;
        ASSERT_TRUE(reached) << "no step holds the failing text";

        shell.failing = c.failing;
        EXPECT_EQ(static_cast<bool>(c.run()), c.fails);
    }
}

}  // namespace
