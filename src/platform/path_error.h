// A failed system call on a path, worded as Go's os errors.
#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// "open /x: no such file or directory"; `Errno` tells a missing file from
// other failures.
struct PathError : ErrorNode {
    PathError(std::string op, std::string path, int err) : Op(std::move(op)), Path(std::move(path)), Errno(err) {}
    std::string message() const override;
    std::string Op, Path;
    int Errno;
};

Error pathError(std::string op, std::string path, int err);

}  // namespace platform
