/*
 * Replaces control bytes one for one, so a line keeps its length on the way through.
 */
#include "lib/logger/control_stripper.h"

namespace logger {

platform::Result<size_t> controlStripper::Write(std::span<char> line) {
    for (char& c : line) {
        // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and UTF-8
        // text would be blanked.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\n' && b != '\r') c = ' ';
    }
    return w_->Write(line);
}

}  // namespace logger
