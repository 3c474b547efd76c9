// Start-up of the service package, run once in every mode of the program before the command
// line is read, and the package's facility logger.
#pragma once

#include "lib/logger/logger.h"

namespace service {

// The facility `service`; every debug line of this package goes through it.
logger::Logger& log();

// Makes the facility and switches its debugging on when STTRACE names "service" or is "all".
void start();

}  // namespace service
