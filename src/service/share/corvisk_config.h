// What the share manager's operations share: reading the file-sharing service's users and
// shares, which are addressed by their index among the sections of their kind, and
// writing them through one `uci` batch followed by the service's reload.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The display names of the package's sections of a type, in file order; none when it has none.
std::vector<std::string> corviskSections(const char* type);

// The index of the last section of `type` whose `option` is `value`.
std::optional<size_t> lastCorviskSection(const char* type, const char* option, const std::string& value);

// "@type[index]", as the batch lines address a section.
std::string corviskSection(const char* type, size_t index);

// The batch lines, then "/etc/init.d/corvisk reload" when the batch succeeded.
platform::Error runCorviskBatch(const platform::Context& ctx, const std::vector<std::string>& lines);

}  // namespace service
