/*
 * Finds a content type in two independent ways: by looking up a file name's extension in a fixed
 * table, or by examining the data itself. The second goes from the specific to the general: HTML
 * and XML openings, then fixed signatures, then WebP, and last a scan for control bytes that
 * separates text from unknown binary data. An unknown extension gives an empty string, while
 * examining the data always gives some type.
 */
#include "platform/http/content_type.h"

#include <map>

#include "platform/http/internal/ascii.h"

namespace platform::http {

std::string typeByExtension(std::string_view name) {
    // Go's built-in table plus the kinds the file manager's page and assets use.
    static const std::map<std::string, std::string, std::less<>> types = {
        {".avif", "image/avif"},
        {".bmp", "image/bmp"},
        {".css", "text/css; charset=utf-8"},
        {".gif", "image/gif"},
        {".gz", "application/gzip"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".ico", "image/vnd.microsoft.icon"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".pdf", "application/pdf"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webm", "video/webm"},
        {".webp", "image/webp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".xml", "text/xml; charset=utf-8"},
        {".zip", "application/zip"},
    };
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    // The dot must lie in the last path element: "a.d/file" has no extension. For "x.tar.gz" only
    // ".gz" is looked up.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
    auto it = types.find(internal::lower(name.substr(dot)));
    return it == types.end() ? std::string() : it->second;
}

namespace {

bool isWhitespace(char c) { return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' '; }

// Control bytes that text does not normally hold. Tab, line feed, form feed, carriage return and
// ESC (0x1B) are let through, and so is everything from 0x20 up, so UTF-8 text is not taken for
// binary.
bool isBinary(unsigned char c) {
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

// An HTML signature matches case-insensitively and must be followed by a blank or '>'.
bool htmlSignature(std::string_view data, std::string_view sig) {
    // The extra byte is the one read as `next` below. Requiring it also keeps "<B" from matching
    // "<BODY>", so the order of the signatures does not matter.
    if (data.size() < sig.size() + 1) return false;
    if (!internal::equalFold(data.substr(0, sig.size()), sig)) return false;
    char next = data[sig.size()];
    return next == ' ' || next == '>';
}

}  // namespace

std::string detectContentType(std::string_view data) {
    data = data.substr(0, 512);
    // Leading blanks are skipped for HTML and XML only; the signatures further down must stand at
    // the very first byte of `data`.
    std::string_view text = data;
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    static const char* html[] = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    for (const char* sig : html) {
        if (htmlSignature(text, sig)) return "text/html; charset=utf-8";
    }
    if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";
    // Signatures holding a zero byte are given with their length, as a plain literal would end at
    // the zero. "asm" is a separate literal because its 'a' would otherwise be read as another hex
    // digit of \x00.
    static const std::pair<std::string_view, const char*> exact[] = {
        {"%PDF-", "application/pdf"},
        {"%!PS-Adobe-", "application/postscript"},
        {"\xFE\xFF", "text/plain; charset=utf-16be"},
        {"\xFF\xFE", "text/plain; charset=utf-16le"},
        {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {"\x89PNG\x0D\x0A\x1A\x0A", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"BM", "image/bmp"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {std::string_view("OggS\x00", 5), "application/ogg"},
        {"PK\x03\x04", "application/zip"},
        {"\x1F\x8B\x08", "application/x-gzip"},
        {"Rar!\x1A\x07", "application/x-rar-compressed"},
        {std::string_view("\x00"
                          "asm",
                          4),
         "application/wasm"},
    };
    for (const auto& [sig, type] : exact) {
        if (data.starts_with(sig)) return type;
    }
    // Bytes 4 to 7 hold the RIFF chunk's size, which varies, so they are passed over. The size
    // check comes first because substr(8, 6) throws on data shorter than 8 bytes.
    if (data.size() >= 14 && data.starts_with("RIFF") && data.substr(8, 6) == "WEBPVP") return "image/webp";
    for (char c : data) {
        if (isBinary(static_cast<unsigned char>(c))) return "application/octet-stream";
    }
    // Empty data ends up here too, as there is no byte to call binary.
    return "text/plain; charset=utf-8";
}

}  // namespace platform::http
