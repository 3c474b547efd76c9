// `dhns`: the namespace process, run inside the network namespace dhns; it never returns and
// ends only when it is killed.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::flags::Command dhnsCommand();

}  // namespace cmd
