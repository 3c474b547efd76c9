/*
 * Turns a byte stream into key presses: next() takes one byte through byte(), decides from it how
 * many more belong to the key, and blocks until those arrive. A stream that ends inside a key
 * yields EndOfInput, and the partial key is dropped.
 */
#include "platform/term/keys.h"

#include <unistd.h>

#include <cerrno>

namespace platform::term {

int KeyReader::byte() {
    unsigned char c = 0;
    for (;;) {
        ssize_t n = ::read(fd_, &c, 1);
        if (n == 1) return c;
        // A signal that interrupts the read is no end of input, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

KeyPress KeyReader::next() {
    int c = byte();
    switch (c) {
        case -1:
        case 0x04:  // Ctrl-D
            return {Key::EndOfInput};
        case 0x03:
            return {Key::Interrupt};
        case '\r':
        case '\n':
            return {Key::Enter};
        case 0x7f:
        case 0x08:
            return {Key::Backspace};
        case 0x1b: {
            // ESC [ A or ESC O A (application cursor mode): up; B: down; other sequences pass.
            int intro = byte();
            if (intro == -1) return {Key::EndOfInput};
            if (intro != '[' && intro != 'O') return {Key::Other};
            int final = byte();
            while (final != -1 && final >= 0x20 && final < 0x40) final = byte();  // parameters
            if (final == -1) return {Key::EndOfInput};
            if (final == 'A') return {Key::Up};
            if (final == 'B') return {Key::Down};
            return {Key::Other};
        }
        default:
            break;
    }
    if (c < 0x20) return {Key::Other};
    // One character: a lead byte and its continuation bytes.
    std::string text(1, static_cast<char>(c));
    // The lead byte gives the count: 0xE2 is at least 0xe0 but below 0xf0, so two more bytes
    // follow; an ASCII letter takes none.
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    for (int i = 0; i < more; ++i) {
        int b = byte();
        if (b == -1) return {Key::EndOfInput};
        text += static_cast<char>(b);
    }
    return {Key::Text, std::move(text)};
}

}  // namespace platform::term
