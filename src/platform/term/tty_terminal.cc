/*
 * Draws a menu or an input line and redraws it as keys come in, holding raw mode and a key reader
 * just for the length of one call. select() moves a cursor over the items; prompt() edits an entry
 * and asks the validator after each edit. Both draw with relative cursor moves, so nothing else
 * may write to the stream while they wait, and a label or item must fit on one row.
 */
#include "platform/term/tty_terminal.h"

#include <fmt/format.h>

#include "platform/term/keys.h"
#include "platform/term/raw_mode.h"
#include "platform/utf8.h"

namespace platform::term {
namespace {

constexpr std::string_view kClearLine = "\r\x1b[2K";
constexpr std::string_view kClearBelow = "\r\x1b[J";

Error endedBy(Key key) { return Error(std::string(key == Key::Interrupt ? kInterrupted : kEndOfInput)); }

}  // namespace

Result<std::string> TtyTerminal::select(std::string_view label, const std::vector<std::string>& items) {
    // An empty list is refused before the terminal is touched; past this point items[cursor] is
    // valid.
    if (items.empty()) return fail(Error("no items to select"));
    RawMode raw(in_);
    KeyReader keys(in_);
    size_t cursor = 0;
    auto drawItems = [&] {
        for (size_t i = 0; i < items.size(); ++i)
            out_ << kClearLine << (i == cursor ? "\u25B8 " : "  ") << items[i] << "\n";
        out_.flush();
    };
    // Back to the label's line, and everything below it away.
    auto erase = [&] { out_ << fmt::format("\x1b[{}A", items.size() + 1) << kClearBelow; };
    // The newline after each item leaves the cursor below the list: with three items, three rows
    // up is the first item and four is the label, hence the + 1 in erase().
    out_ << label << ":\n";
    drawItems();
    for (;;) {
        KeyPress k = keys.next();
        switch (k.key) {
            case Key::Up:
            case Key::Down:
                if (k.key == Key::Up && cursor > 0) --cursor;
                if (k.key == Key::Down && cursor + 1 < items.size()) ++cursor;
                out_ << fmt::format("\x1b[{}A", items.size());
                drawItems();
                break;
            case Key::Enter:
                erase();
                out_ << label << ": " << items[cursor] << "\n";
                out_.flush();
                return items[cursor];
            case Key::Interrupt:
            case Key::EndOfInput:
                erase();
                out_.flush();
                return fail(endedBy(k.key));
            default:
                break;
        }
    }
}

Result<std::string> TtyTerminal::prompt(std::string_view label, const Validate& validate) {
    RawMode raw(in_);
    KeyReader keys(in_);
    std::string entry;
    // The line, and below it the refusal's message; the cursor stays at the end of the line.
    auto draw = [&](const Error& refusal) {
        out_ << kClearBelow << label << ": " << entry;
        // The message's newline moves the cursor down a row, so it goes back up one and then right
        // past label and entry: "Name" and "ab" give 4 + 2 + 2 = 8 columns.
        if (refusal)
            out_ << "\n>> " << refusal.message() << "\x1b[1A\r"
                 << fmt::format("\x1b[{}C", utf8::runeCount(label) + 2 + utf8::runeCount(entry));
        out_.flush();
    };
    draw(Error());  // nothing typed yet: no message
    for (;;) {
        KeyPress k = keys.next();
        switch (k.key) {
            case Key::Text:
                entry += k.text;
                draw(validate(entry));
                break;
            case Key::Backspace:
                if (!entry.empty()) {
                    // Drop the last character, with all its bytes.
                    size_t at = entry.size() - 1;
                    while (at > 0 && (static_cast<unsigned char>(entry[at]) & 0xc0) == 0x80) --at;
                    entry.erase(at);
                }
                // Runs for an empty entry too, so Backspace at the start can bring up the refusal.
                draw(validate(entry));
                break;
            case Key::Enter:
                // Validated again here because Enter may come before any edit, when the validator
                // has not yet run.
                if (Error refusal = validate(entry)) {
                    draw(refusal);
                    break;
                }
                out_ << kClearBelow << label << ": " << entry << "\n";
                out_.flush();
                return entry;
            case Key::Interrupt:
            case Key::EndOfInput:
                out_ << kClearBelow;
                out_.flush();
                return fail(endedBy(k.key));
            default:
                break;
        }
    }
}

}  // namespace platform::term
