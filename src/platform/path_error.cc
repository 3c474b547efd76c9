/*
 * Carries a failed call's operation, path and errno as an Error; the text is formatted only when
 * message() is called.
 */
#include "platform/path_error.h"

#include <fmt/format.h>

#include "platform/fd.h"

namespace platform {

std::string PathError::message() const { return fmt::format("{} {}: {}", Op, Path, errnoText(Errno)); }

Error pathError(std::string op, std::string path, int err) {
    return Error(std::make_shared<const PathError>(std::move(op), std::move(path), err));
}

}  // namespace platform
