// The command line: Go `flag` options, each with its usage text and default.
#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "filemanager/options.h"

namespace filemanager {

constexpr const char* kVersion = "v1.0.5";

// The options, or the exit status to end with at once: 0 after -h, 2 after a
// bad option (the complaint and the option list went to `err`).
std::variant<Options, int> parseCommandLine(const std::string& program, const std::vector<std::string>& args,
                                            std::ostream& err);

}  // namespace filemanager
