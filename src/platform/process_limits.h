// Process-wide resource limits a long-running server sets at start.
#pragma once

namespace platform {

// Raises the soft limit of open files to the hard limit, as Go's runtime does at start:
// the common soft limit of 1,024 lets a handful of idle clients starve everyone else.
void raiseOpenFileLimit();

}  // namespace platform
