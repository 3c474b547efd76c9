// Reboot and power-off of the router.
#pragma once

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Each logs a trigger line to the command's output and runs the system tool; a failure is
// "重启失败" (or "关机失败") followed by the run's error.
platform::Error SystemReboot(const platform::Context& ctx);
platform::Error SystemPowerOff(const platform::Context& ctx);

}  // namespace service
