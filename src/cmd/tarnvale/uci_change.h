// `uciChange`: run after a configuration change; tells the service over its unix socket.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::flags::Command uciChangeCommand();

}  // namespace cmd
