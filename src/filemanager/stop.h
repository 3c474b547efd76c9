// Ending the process without leaving half-written files behind. A copy,
// upload or unpack writes into a hidden temporary file beside its target;
// a stop removes those of this process, and the next start removes those
// that a process killed outright left.
#pragma once

#include <string>

namespace filemanager {

// From now on SIGINT and SIGTERM end the process through one waiting thread,
// which first removes the temporary files the process holds. With a socket
// path, it removes the socket too and ends with status 0; without one, the
// signal then takes its default course, as it would have without this.
void stopOnSignals(const std::string& socketPath);

// Removes, below `root`, the temporary files of replacements whose writer is
// no longer running. Links are not followed; file systems that cannot hold
// such a file (proc, sysfs and the like, read-only ones) are not entered.
void removeLeftTemporaries(const std::string& root);

}  // namespace filemanager
