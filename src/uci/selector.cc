/*
 * Reads section selectors and finds the section they mean. unmangleSectionName checks only the
 * form and splits off type and index; getUnnamed applies such a pair to a package, and that is
 * where an index out of range or an empty type is refused.
 */
#include "uci/selector.h"

#include <fmt/format.h>

#include <vector>

#include "platform/strings.h"
#include "uci/config.h"

namespace uci {

platform::Result<selector> unmangleSectionName(std::string_view name) {
    // Also keeps front() and back() off an empty name.
    if (name.size() < 5) return platform::fail("implausible section selector: must be at least 5 characters long");
    if (name.front() != '@') return platform::fail("invalid syntax: section selector must start with @ sign");
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '@' && i > 0) return platform::fail("invalid syntax: multiple @ signs found");
        if (c == '[') {
            if (open != std::string_view::npos) return platform::fail("invalid syntax: multiple open brackets found");
            open = i;
        }
        if (c == ']' && i != name.size() - 1) return platform::fail("invalid syntax: multiple closed brackets found");
    }
    if (open == std::string_view::npos || open == name.size() - 1 || name.back() != ']')
        return platform::fail("invalid syntax: section selector must have format '@type[index]'");
    // For "@rule[-1]" open is 5 and the size 9, so two characters from 6 give "-1" and the four
    // after the @ give "rule".
    auto index = platform::atoi(name.substr(open + 1, name.size() - open - 2));
    if (!index) return platform::fail(platform::wrapPrefix("invalid syntax: index must be numeric: ", index.error()));
    return selector{std::string(name.substr(1, open - 1)), *index};
}

platform::Result<size_t> getUnnamed(const config& c, std::string_view type, int64_t index) {
    std::vector<size_t> ofType;
    if (!type.empty()) {
        for (size_t i = 0; i < c.Sections.size(); ++i) {
            if (c.Sections[i].Type == type) ofType.push_back(i);
        }
    }
    auto count = static_cast<int64_t>(ofType.size());
    // With three sections of the type, -3 to 2 are valid and -1 becomes 2; with none, or an empty
    // type, every index fails.
    if (index < -count || index >= count) return platform::fail("invalid name: index out of bounds");
    return ofType[static_cast<size_t>(index < 0 ? index + count : index)];
}

}  // namespace uci
