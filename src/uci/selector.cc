#include "uci/selector.h"

#include <fmt/format.h>

#include <charconv>
#include <vector>

#include "platform/go_quote.h"
#include "uci/config.h"

namespace uci {
namespace {

// Go's strconv.Atoi: an optional sign and decimal digits, within 64 bits.
platform::Result<int64_t> atoi(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (!numeric)
        return platform::fail(fmt::format("strconv.Atoi: parsing {}: invalid syntax", platform::goQuote(s)));
    int64_t v = 0;
    std::string_view text = s.front() == '+' ? s.substr(1) : s;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return platform::fail(fmt::format("strconv.Atoi: parsing {}: value out of range", platform::goQuote(s)));
    return v;
}

}  // namespace

platform::Result<selector> unmangleSectionName(std::string_view name) {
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
    auto index = atoi(name.substr(open + 1, name.size() - open - 2));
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
    if (index < -count || index >= count) return platform::fail("invalid name: index out of bounds");
    return ofType[static_cast<size_t>(index < 0 ? index + count : index)];
}

}  // namespace uci
