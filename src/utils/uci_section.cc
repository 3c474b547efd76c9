/*
 * Checks section names in two independent ways: against the sections the process's UCI tree lists
 * for a type, and against the allowed characters alone.
 */
#include "utils/uci_section.h"

#include <re2/re2.h>

#include <algorithm>

#include "uci/tree.h"

namespace utils {

bool haveUciSection(std::string_view config, std::string_view typ, std::string_view name) {
    auto sections = uci::GetSections(config, typ);
    return sections && std::find(sections->begin(), sections->end(), name) != sections->end();
}

bool isUciName(std::string_view name) {
    static const RE2 kName("[A-Za-z0-9_]+");
    // The whole name must match and + needs one character, so an empty name fails.
    return RE2::FullMatch(name, kName);
}

}  // namespace utils
