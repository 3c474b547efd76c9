#include "uci/errors.h"

#include <fmt/format.h>

#include <cctype>
#include <cstring>

namespace uci {

std::string ErrSectionTypeMismatch::message() const {
    return fmt::format("type mismatch for {}.{}, got {}, want {}", Config, Section, ExistingType, NewType);
}

std::string PathError::message() const {
    std::string text = std::strerror(Errno);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return fmt::format("{} {}: {}", Op, Path, text);
}

}  // namespace uci
