/*
 * Finds sections of the corvisk package and writes changes to them in one checked batch. The index
 * from lastCorviskSection goes into corviskSection to form the selector; being a position, it
 * shifts when an earlier section of that type is removed.
 */
#include "service/share/corvisk_config.h"

#include <fmt/format.h>

#include "uci/tree.h"
#include "utils/uci_batch.h"

namespace service {

std::vector<std::string> corviskSections(const char* type) {
    return uci::GetSections("corvisk", type).value_or(std::vector<std::string>{});
}

std::optional<size_t> lastCorviskSection(const char* type, const char* option, const std::string& value) {
    auto sections = corviskSections(type);
    // Counting down makes the last duplicate win; testing before the decrement ends an empty list
    // at once.
    for (size_t i = sections.size(); i-- > 0;) {
        if (uci::GetLast("corvisk", sections[i], option) == value) return i;
    }
    return std::nullopt;
}

std::string corviskSection(const char* type, size_t index) { return fmt::format("@{}[{}]", type, index); }

platform::Error runCorviskBatch(const platform::Context& ctx, const std::vector<std::string>& lines) {
    return utils::UCIBatchRunChecked(ctx, lines, "/etc/init.d/corvisk reload", 0);
}

}  // namespace service
