// Splits one command line into words the way the shell and `uci batch` read
// them: blanks separate, single quotes keep everything, double quotes and
// backslashes escape, adjacent parts join ('a'\''b' is a'b).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakeuci {

// Null when a quote is left open.
std::optional<std::vector<std::string>> splitWords(std::string_view line);

}  // namespace fakeuci
