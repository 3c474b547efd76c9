// Every router file path is read or written through here, so tests and the
// demo can point the programs at a fixture tree instead of the machine's own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The root prefixed to absolute router paths; empty on the router itself.
const std::string& systemRoot();
// Tests only: set before anything reads a router file.
void setSystemRoot(std::string root);
// `path` (absolute, as the router names it) under the system root.
std::string sysPath(std::string_view path);

}  // namespace platform
