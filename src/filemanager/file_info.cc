#include "filemanager/file_info.h"

#include <locale.h>

#include <cwctype>

#include "platform/utf8.h"

namespace filemanager {
namespace {

// Case mapping needs a UTF-8 locale; the "C" locale maps ASCII only.
locale_t utf8Locale() {
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char32_t lowerRune(char32_t r) {
    locale_t loc = utf8Locale();
    return loc ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(r), loc)) : r;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

std::string modeText(mode_t mode, bool isDir, bool isSymlink) {
    std::string out = isSymlink ? "l" : isDir ? "d" : "-";
    static constexpr char kLetters[] = "rwx";
    for (int bit = 8; bit >= 0; --bit) {
        out += (mode & (1u << bit)) ? kLetters[(8 - bit) % 3] : '-';
    }
    return out;
}

void appendLower(std::string& out, std::string_view name) {
    // ASCII, the common case, is mapped in place in one pass.
    size_t at = out.size();
    out.resize(at + name.size());
    char* to = out.data() + at;
    while (!name.empty() && static_cast<unsigned char>(name.front()) < 0x80) {
        *to++ = lowerAscii(name.front());
        name.remove_prefix(1);
    }
    out.resize(static_cast<size_t>(to - out.data()));
    while (!name.empty()) {
        if (static_cast<unsigned char>(name.front()) < 0x80) {
            out += lowerAscii(name.front());
            name.remove_prefix(1);
            continue;
        }
        auto r = platform::utf8::decodeRune(name);
        platform::utf8::appendRune(out, lowerRune(r.first));  // a bad byte is U+FFFD, which has no case
        name.remove_prefix(r.second);
    }
}

std::string lowerName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    appendLower(out, name);
    return out;
}

}  // namespace filemanager
