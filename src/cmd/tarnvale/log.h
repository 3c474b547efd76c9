// The facility `main` of the command line and the service mode.
#pragma once

#include "lib/logger/logger.h"

namespace cmd {

logger::Logger& log();

// Makes the facility ("device logging") and switches its debugging on when STTRACE
// contains "main" or is "all".
void start();

}  // namespace cmd
