/*
 * Answers a request for readable bytes with the whole of them, with one or several ranges, or with
 * a status that tells why not. serveContent() sets Last-Modified, lets checkPreconditions()
 * compare the request's validators with the reply's Etag and the time, then parses the Range this
 * left standing and picks 200, 206 or 416. The length of the reply is worked out before its head
 * is sent, and the bytes then go through copyFrom(). A caller that wants Etag matching or its own
 * Content-Type must set those headers beforehand.
 */
#include "platform/http/serve_content.h"

#include <charconv>
#include <random>
#include <vector>

#include "platform/http/content_type.h"
#include "platform/http/internal/ascii.h"

namespace platform::http {

Result<size_t> StringContent::readAt(char* buf, size_t n, int64_t offset) const {
    // Reports the end as a read of 0 bytes; string_view::copy would throw for an offset beyond it.
    if (offset >= size()) return 0;
    return data_.copy(buf, n, static_cast<size_t>(offset));
}

// Size and time are taken once from `st`, so the headers and ranges of a reply rest on the same
// figures even if the file changes meanwhile.
FileContent::FileContent(UniqueFd fd, const struct stat& st)
    : fd_(std::move(fd)),
      size_(st.st_size),
      modTime_(SystemTime(std::chrono::seconds(st.st_mtim.tv_sec)) +
               std::chrono::duration_cast<SystemTime::duration>(std::chrono::nanoseconds(st.st_mtim.tv_nsec))) {}

Result<size_t> FileContent::readAt(char* buf, size_t n, int64_t offset) const {
    return platform::readAt(fd_.get(), buf, n, static_cast<off_t>(offset));
}

namespace {

enum class Cond { None, True, False };

// Each part of a reply of several ranges costs a head and a write of its own:
// without a bound one request of thousands of tiny ranges keeps a thread busy.
// Over it the ranges are ignored and the whole file is sent, as nginx does
// past its max_ranges.
constexpr size_t kMaxRanges = 100;

struct Range {
    int64_t start;
    int64_t length;
    std::string contentRange(int64_t size) const {
        return fmt::format("bytes {}-{}/{}", start, start + length - 1, size);
    }
};

// The epoch itself counts as no time, so such a file gets no Last-Modified and its date conditions
// are passed over.
bool isZero(const std::optional<SystemTime>& t) { return !t || t->time_since_epoch().count() == 0; }

// HTTP dates carry whole seconds. Without rounding down, a file changed at 10.7 s would look newer
// than the 10 s its own Last-Modified gave.
int64_t unixSeconds(SystemTime t) { return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count(); }

// One entity tag at the front of `s` ("\"x\"" or "W/\"x\""), and what follows it.
std::pair<std::string_view, std::string_view> scanETag(std::string_view s) {
    s = internal::trim(s);
    size_t start = s.starts_with("W/") ? 2 : 0;
    // A weak tag starts its quote at index 2. An empty pair means malformed; otherwise the tag
    // keeps its quotes and any "W/", so "\"a\", \"b\"" splits into "\"a\"" and ", \"b\"".
    if (s.size() - start < 2 || s[start] != '"') return {};
    for (size_t i = start + 1; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') return {s.substr(0, i + 1), s.substr(i + 1)};
        if (!(c == 0x21 || (c >= 0x23 && c <= 0x7E) || c >= 0x80)) return {};
    }
    return {};
}

// Two equal weak tags do not match, as they begin with "W"; nor does a missing Etag.
bool strongMatch(std::string_view a, std::string_view b) { return a == b && !a.empty() && a.front() == '"'; }

bool weakMatch(std::string_view a, std::string_view b) {
    if (a.starts_with("W/")) a.remove_prefix(2);
    if (b.starts_with("W/")) b.remove_prefix(2);
    return a == b;
}

// Walks an If-Match / If-None-Match list: `star` for "*", `hit` for a matching tag, `miss` at the end.
Cond etagList(std::string list, const std::string& etag, bool weak, Cond star, Cond hit, Cond miss) {
    std::string_view rest = list;
    for (;;) {
        rest = internal::trim(rest);
        if (rest.empty()) break;
        if (rest.front() == ',') {
            rest.remove_prefix(1);
            continue;
        }
        if (rest.front() == '*') return star;
        auto [tag, remain] = scanETag(rest);
        // A malformed tag ends the walk, as there is no telling where the next begins; tags before
        // it have been compared already.
        if (tag.empty()) break;
        if (weak ? weakMatch(tag, etag) : strongMatch(tag, etag)) return hit;
        rest = remain;
    }
    return miss;
}

// Whether the resource changed after the date in `header` (None when there is no usable date).
Cond modifiedAfter(const Request& r, const char* header, const std::optional<SystemTime>& modTime) {
    std::string value = r.header().get(header);
    if (value.empty() || isZero(modTime)) return Cond::None;
    auto t = parseHttpTime(value);
    if (!t) return Cond::None;
    return unixSeconds(*modTime) <= unixSeconds(*t) ? Cond::False : Cond::True;
}

// A 304 has no body, so the headers that describe one go. With an Etag present the date is dropped
// too, as the tag is the more exact validator.
void writeNotModified(ResponseWriter& w) {
    Header& h = w.header();
    h.del("Content-Type");
    h.del("Content-Length");
    h.del("Content-Encoding");
    if (!h.get("Etag").empty()) h.del("Last-Modified");
    w.writeHeader(304);
}

// RFC 7232 section 6, in Go's order. Returns false when the reply is already written.
bool checkPreconditions(ResponseWriter& w, const Request& r, const std::optional<SystemTime>& modTime,
                        std::string& range) {
    std::string etag = w.header().get("Etag");
    bool getOrHead = r.method() == "GET" || r.method() == "HEAD";
    Cond c = Cond::None;
    // If-Unmodified-Since counts only without If-Match. "Changed" fails that condition, hence the
    // swap of True and False.
    if (std::string im = r.header().get("If-Match"); !im.empty()) {
        c = etagList(im, etag, false, Cond::True, Cond::True, Cond::False);
    } else if (Cond changed = modifiedAfter(r, "If-Unmodified-Since", modTime); changed != Cond::None) {
        c = changed == Cond::True ? Cond::False : Cond::True;
    }
    if (c == Cond::False) {
        w.writeHeader(412);
        return false;
    }
    std::string inm = r.header().get("If-None-Match");
    // An If-None-Match without a hit still hides If-Modified-Since, so a new tag with an unchanged
    // second is sent in full.
    if (!inm.empty()) {
        if (etagList(inm, etag, true, Cond::False, Cond::False, Cond::True) == Cond::False) {
            if (getOrHead) {
                writeNotModified(w);
            } else {
                w.writeHeader(412);
            }
            return false;
        }
    } else if (getOrHead && modifiedAfter(r, "If-Modified-Since", modTime) == Cond::False) {
        writeNotModified(w);
        return false;
    }
    range = r.header().get("Range");
    std::string ir = r.header().get("If-Range");
    if (!range.empty() && getOrHead && !ir.empty()) {
        // If-Range asks for the part only if the rest the client holds is still current. Otherwise
        // the range is dropped and the whole file goes out. A date has to equal the file's second;
        // a later one does not do.
        bool keep;
        if (auto [tag, rest] = scanETag(ir); !tag.empty()) {
            keep = strongMatch(tag, etag);
        } else {
            auto t = parseHttpTime(ir);
            keep = !isZero(modTime) && t && unixSeconds(*t) == unixSeconds(*modTime);
        }
        if (!keep) range.clear();
    }
    return true;
}

// The whole text must be one number in range: "5x", "+5" and an overflow give nullopt. A minus
// sign is accepted, so callers check for negatives themselves.
std::optional<int64_t> parseInt(std::string_view s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// One "first-last" item; nullopt when it begins past the end.
Result<std::optional<Range>> parseOneRange(std::string_view ra, int64_t size) {
    size_t dash = ra.find('-');
    if (dash == std::string_view::npos) return fail("invalid range");
    std::string_view first = internal::trim(ra.substr(0, dash));
    std::string_view last = internal::trim(ra.substr(dash + 1));
    if (first.empty()) {
        // A suffix: the last N bytes.
        auto n = last.empty() || last.front() == '-' ? std::nullopt : parseInt(last);
        if (!n || *n < 0) return fail("invalid range");
        // "-500" of 1000 bytes starts at 500; of 200 bytes it is capped and starts at 0.
        int64_t start = size - std::min(*n, size);
        return Range{start, size - start};
    }
    auto start = parseInt(first);
    if (!start || *start < 0) return fail("invalid range");
    // Well formed but out of reach, so it is no error here: other ranges in the list may still be
    // served.
    if (*start >= size) return std::optional<Range>();
    if (last.empty()) return Range{*start, size - *start};
    auto end = parseInt(last);
    if (!end || *start > *end) return fail("invalid range");
    // Both ends are inclusive and the last is capped: "900-2000" of 1000 bytes gives 999 - 900 + 1
    // = 100.
    return Range{*start, std::min(*end, size - 1) - *start + 1};
}

// Go's parseRange: the ranges, or "invalid range" / "invalid range: failed to overlap".
Result<std::vector<Range>> parseRange(std::string_view s, int64_t size) {
    std::vector<Range> ranges;
    if (s.empty()) return ranges;
    if (!s.starts_with("bytes=")) return fail("invalid range");
    s.remove_prefix(6);
    bool noOverlap = false;
    for (;;) {
        size_t comma = s.find(',');
        // Empty items are skipped, so "bytes=0-1,,5-6" has two ranges and "bytes=" has none, which
        // later means the whole file.
        if (std::string_view ra = internal::trim(s.substr(0, comma)); !ra.empty()) {
            auto one = parseOneRange(ra, size);
            if (!one) return fail(one.error());
            if (*one) {
                ranges.push_back(**one);
            } else {
                noOverlap = true;
            }
        }
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    // Fails only when nothing is left: of 100 bytes, "0-9,200-300" still yields 0-9.
    if (noOverlap && ranges.empty()) return fail("invalid range: failed to overlap");
    return ranges;
}

// The boundary is not checked against the content; 30 random bytes, written as 60 hex digits, make
// a chance match negligible.
std::string randomBoundary() {
    std::random_device rd;
    std::string out;
    for (int i = 0; i < 30; ++i) out += fmt::format("{:02x}", rd() & 0xFF);
    return out;
}

}  // namespace

void serveContent(ResponseWriter& w, const Request& r, std::string_view name, std::optional<SystemTime> modTime,
                  const Content& content) {
    if (!isZero(modTime)) w.header().set("Last-Modified", formatHttpTime(*modTime));
    std::string rangeHeader;
    if (!checkPreconditions(w, r, modTime, rangeHeader)) return;

    int64_t size = content.size();
    std::string ctype = w.header().get("Content-Type");
    // Tests for presence, not for a value: a caller that set an empty type keeps it, and no
    // sniffing takes place.
    if (!w.header().has("Content-Type")) {
        ctype = typeByExtension(name);
        if (ctype.empty()) {
            char sniff[512];
            auto got = content.readAt(sniff, sizeof sniff, 0);
            ctype = detectContentType(std::string_view(sniff, got ? *got : 0));
        }
        w.header().set("Content-Type", ctype);
    }
    auto ranges = parseRange(rangeHeader, size);
    if (!ranges) {
        bool noOverlap = ranges.error().message() == "invalid range: failed to overlap";
        if (!(noOverlap && size == 0)) {
            if (noOverlap) w.header().set("Content-Range", fmt::format("bytes */{}", size));
            error(w, ranges.error().message(), 416);
            return;
        }
        // An empty file ignores the range rather than refusing it.
        ranges = std::vector<Range>{};
    }
    int64_t sum = 0;
    // Overlaps count twice: "0-79,20-99" of 100 bytes sums to 160 and is answered with the whole
    // file.
    for (const auto& ra : *ranges) sum += ra.length;
    // More bytes than the file, or too many parts: the whole file instead.
    if (sum > size || ranges->size() > kMaxRanges) ranges->clear();

    int code = 200;
    int64_t sendSize = size;
    std::vector<std::pair<std::string, Range>> parts;  // part head and range, for multipart replies
    std::string closing;
    if (ranges->size() == 1) {
        code = 206;
        sendSize = ranges->front().length;
        w.header().set("Content-Range", ranges->front().contentRange(size));
    } else if (ranges->size() > 1) {
        code = 206;
        std::string boundary = randomBoundary();
        sendSize = 0;
        // Part heads are built in full before anything is sent, because the Content-Length covers
        // them, the ranges and the closing line. The first head has no leading line break; later
        // ones need it to end the bytes before them.
        for (const auto& ra : *ranges) {
            std::string head = fmt::format("{}--{}\r\nContent-Range: {}\r\nContent-Type: {}\r\n\r\n",
                                           parts.empty() ? "" : "\r\n", boundary, ra.contentRange(size), ctype);
            sendSize += static_cast<int64_t>(head.size()) + ra.length;
            parts.emplace_back(std::move(head), ra);
        }
        closing = fmt::format("\r\n--{}--\r\n", boundary);
        sendSize += static_cast<int64_t>(closing.size());
        w.header().set("Content-Type", "multipart/byteranges; boundary=" + boundary);
    }
    w.header().set("Accept-Ranges", "bytes");
    // With a Content-Encoding set no length is declared here, and the framing is left to the
    // writer.
    if (w.header().get("Content-Encoding").empty()) w.header().set("Content-Length", std::to_string(sendSize));
    w.writeHeader(code);
    if (r.method() == "HEAD") return;
    if (parts.empty()) {
        w.copyFrom(content, ranges->empty() ? 0 : ranges->front().start, sendSize);
        return;
    }
    for (const auto& [head, ra] : parts) {
        // The status has gone out by now, so a failure can only stop the reply; leaving out the
        // closing boundary shows the client that it is incomplete.
        if (w.write(head) || w.copyFrom(content, ra.start, ra.length)) return;
    }
    w.write(closing);
}

}  // namespace platform::http
