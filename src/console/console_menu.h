// The interactive console of a run without a sub-command: a main menu to list the network
// interfaces, change the LAN address, open the router to the WAN side, or reset it. It calls
// the operations in its own process, without the service.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/term/terminal.h"

namespace console {

// One line of the main menu and the entry it runs.
struct MenuEntry {
    std::string label;
    int number;
};

inline constexpr int kQuit = 255;

// Every entry, the WAN-access one included, in the menu's order.
const std::vector<MenuEntry>& menuTable();

// The labels offered: the WAN-access entry only with a WAN, in byte order.
std::vector<std::string> shownLabels(bool wanPresent);

// The entry of a chosen label; "item not found" for a label not in the table.
platform::Result<int> entryNumber(const std::string& label);

// How the console ended: status 255 when the main menu was interrupted or its input ended
// (the process ends so, printing nothing), else 0 with the error for the top level.
struct ConsoleEnd {
    platform::Error err;
    int exitStatus = 0;
};

// The console loop until an entry ends it.
ConsoleEnd mainPrompt(platform::term::Terminal& term);

}  // namespace console
