#include "utils/uci_section.h"

#include <algorithm>

#include "uci/tree.h"

namespace utils {

bool haveUciSection(std::string_view config, std::string_view typ, std::string_view name) {
    auto sections = uci::GetSections(config, typ);
    return sections && std::find(sections->begin(), sections->end(), name) != sections->end();
}

}  // namespace utils
