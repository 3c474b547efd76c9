/*
 * Puts a question before each of two router-wide actions and runs shell commands once the user
 * agrees. The outcome of the commands is not looked at, so an error returned from here means that
 * the question was not answered. Declining returns no error.
 */
#include "console/system_actions.h"

#include "platform/context.h"
#include "utils/batch.h"

namespace console {

// The lines form one script, as WAN_ZONE and the if block span several of them. From
// firewall.@zone[1].name='wan' and its line feed, the last 12 bytes are cut, leaving
// firewall.@zone[1]. The here-document's indentation must stay tabs, which <<- strips; spaces
// would remain.
const std::vector<std::string>& wanAccessScript() {
    static const std::vector<std::string> script{
        "/etc/init.d/wan_drop stop >/dev/null 2>&1",
        "/etc/init.d/wan_drop disable >/dev/null 2>&1",
        R"(WAN_ZONE=`uci show firewall | grep -E '^firewall\.@zone\[[0-9]+\]\.name=' | grep wan | head -n1 | head -c -12`)",
        R"(if [ "`uci get ${WAN_ZONE}.input`" != "ACCEPT" ]; then)",
        "\tuci -q batch <<-EOF >/dev/null",
        "\t\tset ${WAN_ZONE}.input=ACCEPT",
        "\t\tcommit firewall",
        "EOF",
        "\t/etc/init.d/firewall reload >/dev/null",
        "fi",
    };
    return script;
}

platform::Error promptWanAccess(platform::term::Terminal& term) {
    auto choice =
        term.select("Allow access this device from WAN port, may cause security risks", {"OK, Continue", "NO"});
    if (!choice) return choice.error();
    if (*choice == "NO") return {};
    (void)utils::BatchRun(platform::Context::background(), wanAccessScript(), 0);
    term.out() << "OK" << std::endl;
    return {};
}

platform::Error promptReset(platform::term::Terminal& term) {
    auto choice = term.select("Reset to factory? will loss all configs", {"YES", "NO"});
    if (!choice) return choice.error();
    if (*choice == "YES") {
        // Flushed before the command runs, as the reboot may leave no later chance to print.
        term.out() << "Reseting and reboot..." << std::endl;
        (void)utils::BatchRun(platform::Context::background(), {"firstboot -y -r > /dev/null 2>&1"}, 0);
    }
    return {};
}

}  // namespace console
