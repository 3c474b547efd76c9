/*
 * Supplies the parts of a reply that work on top of any ResponseWriter: a default copy loop that
 * turns reads of a Content into write() calls, plain-text errors, and redirects with a short HTML
 * link. Both error() and redirect() set their headers before writeHeader(), as later changes are
 * not sent. A redirect target is first made absolute and cleaned, then reduced to ASCII for the
 * header, and escaped as HTML where it goes into the body.
 */
#include "platform/http/response_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/http/serve_content.h"
#include "platform/http/status.h"

namespace platform::http {

Error ResponseWriter::copyFrom(const Content& content, int64_t offset, int64_t length) {
    // Writes this large bypass the reply buffer's extra copy. No larger than
    // the piece asked for, and not cleared: a reply of many small ranges
    // calls this once per range.
    const auto size = static_cast<size_t>(std::clamp<int64_t>(length, 0, 256 * 1024));
    auto buf = std::make_unique_for_overwrite<char[]>(size);
    // A read may return less than asked, so offset and length move by what came. With full reads
    // 600 KiB goes out as 256, 256 and 88 KiB; a zero or negative length writes nothing and
    // succeeds.
    while (length > 0) {
        auto got = content.readAt(buf.get(), static_cast<size_t>(std::min<int64_t>(length, size)), offset);
        if (!got) return got.error();
        // Without this, content shorter than promised would loop for ever, as `length` would no
        // longer shrink.
        if (*got == 0) return Error("unexpected EOF");
        if (auto err = write(std::string_view(buf.get(), *got))) return err;
        offset += static_cast<int64_t>(*got);
        length -= static_cast<int64_t>(*got);
    }
    return {};
}

void error(ResponseWriter& w, std::string_view message, int code) {
    Header& h = w.header();
    // A length set earlier for the intended body would not fit the message.
    h.del("Content-Length");
    h.set("Content-Type", "text/plain; charset=utf-8");
    h.set("X-Content-Type-Options", "nosniff");
    w.writeHeader(code);
    w.write(fmt::format("{}\n", message));
}

void notFound(ResponseWriter& w) { error(w, "404 page not found", 404); }

std::string htmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// A path-only url made absolute against the request path, cleaned, its trailing "/" and query kept.
std::string resolve(const Request& r, std::string_view url) {
    if (url.find("://") != std::string_view::npos || url.starts_with("//")) return std::string(url);
    std::string target(url);
    if (target.empty() || target.front() != '/') {
        std::string old = r.path().empty() ? "/" : r.path();
        // Keeps the path up to its last "/": "c" against "/a/b" gives "/a/c".
        target = old.substr(0, old.rfind('/') + 1) + target;
    }
    // The query is set aside so that cleaning leaves dots and slashes in it alone, as in
    // "/x?u=a/../b".
    std::string query;
    if (size_t q = target.find('?'); q != std::string::npos) {
        query = target.substr(q);
        target.resize(q);
    }
    bool trailing = target.ends_with('/');
    std::string clean = pathClean(target);
    if (trailing && !clean.ends_with('/')) clean += '/';
    return clean + query;
}

// Bytes outside ASCII cannot stand in a header value.
std::string hexEscapeNonASCII(std::string_view s) {
    std::string out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += fmt::format("%{:02X}", b);
        }
    }
    return out;
}

}  // namespace

void redirect(ResponseWriter& w, const Request& r, std::string_view url, int code) {
    std::string location = hexEscapeNonASCII(resolve(r, url));
    Header& h = w.header();
    // Read before the type is set below: a caller that chose its own Content-Type gets no HTML
    // body.
    bool hadType = h.has("Content-Type");
    h.set("Location", location);
    bool getOrHead = r.method() == "GET" || r.method() == "HEAD";
    if (!hadType && getOrHead) h.set("Content-Type", "text/html; charset=utf-8");
    w.writeHeader(code);
    if (!hadType && r.method() == "GET") {
        w.write(fmt::format("<a href=\"{}\">{}</a>.\n\n", htmlEscape(location), statusText(code)));
    }
}

}  // namespace platform::http
