// The default action: the console menu.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::Error runConsole(const platform::flags::Context& c);

}  // namespace cmd
