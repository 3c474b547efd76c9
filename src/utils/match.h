// Regular-expression captures over command output (RE2 syntax). The pattern is
// compiled on each call; one that does not compile matches nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// Every non-overlapping match, left to right: the whole match, then each group
// (empty for a group that took no part). An empty match right after a match is skipped.
std::vector<std::vector<std::string>> matchAllWithStr(std::string_view subject, const std::string& pattern);

// The leftmost match in the same layout; empty when nothing matches.
std::vector<std::string> matchStringOnce(std::string_view subject, const std::string& pattern);

}  // namespace utils
