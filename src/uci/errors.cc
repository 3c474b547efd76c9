/*
 * Puts a section's existing and requested types into one message.
 */
#include "uci/errors.h"

#include <fmt/format.h>

namespace uci {

std::string ErrSectionTypeMismatch::message() const {
    return fmt::format("type mismatch for {}.{}, got {}, want {}", Config, Section, ExistingType, NewType);
}

}  // namespace uci
