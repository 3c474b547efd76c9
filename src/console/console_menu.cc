/*
 * Shows the main menu and runs the chosen entry, again and again until one ends the console. The
 * table feeds each step: its labels are filtered and sorted for display, the picked label is
 * looked up to get its number, and mainPrompt switches on that number. The label is thus the key
 * between display and action and must be unique.
 */
#include "console/console_menu.h"

#include <algorithm>

#include "console/interface_listing.h"
#include "console/lan_prompts.h"
#include "console/system_actions.h"
#include "service/guide/guide_network_reads.h"

namespace console {

const std::vector<MenuEntry>& menuTable() {
    // A new entry also needs a case in mainPrompt; without one, choosing it just shows the menu
    // again.
    static const std::vector<MenuEntry> table{{"0\u3001Show Interfaces", 0},
                                              {"1\u3001Change LAN IP", 1},
                                              {"2\u3001Allow WAN Access", 2},
                                              {"4\u3001Reset", 4},
                                              {"q\u3001QUIT", kQuit}};
    return table;
}

std::vector<std::string> shownLabels(bool wanPresent) {
    std::vector<std::string> labels;
    for (const auto& entry : menuTable())
        if (entry.number != 2 || wanPresent) labels.push_back(entry.label);
    // Digits sort before q, so QUIT comes last. A label starting with 10 would land before the one
    // starting with 1, as the digit 0 is less than the separator's first byte.
    std::sort(labels.begin(), labels.end());
    return labels;
}

platform::Result<int> entryNumber(const std::string& label) {
    for (const auto& entry : menuTable())
        if (entry.label == label) return entry.number;
    return platform::fail("item not found");
}

ConsoleEnd mainPrompt(platform::term::Terminal& term) {
    // Asked once: a WAN that appears later is not offered until the console is started again.
    const std::vector<std::string> labels = shownLabels(service::IsWanPresent());
    for (;;) {
        auto chosen = term.select("Console", labels);
        if (!chosen) return {.exitStatus = kQuit};
        auto number = entryNumber(*chosen);
        if (!number) return {.err = number.error()};
        switch (*number) {
            case 0:
                // A failed listing ends the console, with status 0 and no error, since the message
                // is already printed.
                if (platform::Error err = promptIpShow(term)) {
                    term.out() << "error: " << err.message() << std::endl;
                    return {};
                }
                break;
            // The result is dropped, so an interrupted prompt only brings back the menu; the next
            // case does the same.
            case 1:
                (void)promptIpModify(term);
                break;
            case 2:
                (void)promptWanAccess(term);
                break;
            // Leaves the console whatever was answered, even after NO.
            case 4:
                (void)promptReset(term);
                return {};
            case kQuit:
                return {};
            default:
                break;
        }
    }
}

}  // namespace console
