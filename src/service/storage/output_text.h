// Small readers shared by the parsers of command output in this folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace service {

// A decimal count; 0 when the text does not start with one.
uint64_t parseCount(std::string_view s);

// Calls `f` with each line of `text` (without its line feed) until it returns false.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (!f(text.substr(0, end))) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace service
