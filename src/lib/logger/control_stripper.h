// Keeps terminal control bytes out of the log: a message with an escape sequence
// must not repaint the console it is read on.
#pragma once

#include <memory>

#include "lib/logger/writer.h"

namespace logger {

class controlStripper : public Writer {
public:
    explicit controlStripper(std::shared_ptr<Writer> w) : w_(std::move(w)) {}
    // Turns every byte below 0x20 except line feed and carriage return into a blank, in the
    // caller's buffer, then writes the whole buffer through.
    platform::Result<size_t> Write(std::span<char> line) override;

private:
    std::shared_ptr<Writer> w_;
};

}  // namespace logger
