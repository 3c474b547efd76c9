// The console's interface listing: each interface with its addresses and ports as a nested
// bullet list under a titled block.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "models/network_interface.h"
#include "platform/error.h"
#include "platform/term/bullets.h"
#include "platform/term/terminal.h"

namespace console {

// The interface's name in upper case; its addresses and port name; its ports one level down.
std::vector<platform::term::BulletItem> interfaceBullets(const std::vector<models::NetworkInterfaceInfo>& interfaces);

// "TITLE:", a rule of "-" one longer than the title, each line of `text` after `prefix`,
// then an empty line.
void printIpHeader(std::ostream& out, std::string_view title, std::string_view text, std::string_view prefix);

// Prints the listing. Fails when the status cannot be read, or with "No interfaces found"
// (after printing "No interfaces found!") when there is none.
platform::Error promptIpShow(platform::term::Terminal& term);

}  // namespace console
