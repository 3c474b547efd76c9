// `blockChange`: run by the system after a disk was added or removed; brings the disk-health
// daemon's device list up to date and prints nothing.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

platform::flags::Command blockChangeCommand();

}  // namespace cmd
