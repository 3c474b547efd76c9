#pragma once

#include "platform/error.h"

namespace utils {

// Whether process `pid` is alive (signal 0; a process we may not signal is alive).
// Errors: "invalid pid N" for pid < 1, or the signal's failure.
platform::Result<bool> PidExists(int pid);

}  // namespace utils
