// Where log lines go: one call per whole line, so lines from different tasks never mix.
#pragma once

#include <cstddef>
#include <span>

#include "platform/error.h"

namespace logger {

class Writer {
public:
    virtual ~Writer() = default;
    // Writes one whole line. The buffer is the caller's scratch space: a writer may rewrite it
    // in place. Returns the count written, as Go's io.Writer.
    virtual platform::Result<size_t> Write(std::span<char> line) = 0;
};

// Writes to an open file descriptor (standard output, standard error), unbuffered.
class FdWriter : public Writer {
public:
    explicit FdWriter(int fd) : fd_(fd) {}
    platform::Result<size_t> Write(std::span<char> line) override;

private:
    int fd_;
};

}  // namespace logger
