/*
 * Cuts a multipart body into parts while it is still being read, holding only a sliding window of
 * it. fill tops up the buffer, skipPreamble finds the first boundary, readHeaders takes a part's
 * header lines, and readContent passes bytes to the sink until the next boundary. state_ says
 * which of these may come next: preamble, then headers and content in turn, until the closing
 * boundary sets done. Since fill may move or reallocate the buffer, views into it must not be used
 * after the next call, while offsets counted from pos_ still hold.
 */
#include "platform/form/multipart.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/strings.h"

namespace platform::form {
namespace {

constexpr size_t kChunk = 64 * 1024;
// Bytes after a boundary that decide what it is: "--", or blanks and a line end.
constexpr size_t kTailMax = 256;
constexpr size_t kMaxHeaderBytes = 16 * 1024;

size_t findBytes(std::string_view hay, std::string_view needle) {
    const void* hit = ::memmem(hay.data(), hay.size(), needle.data(), needle.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
}

}  // namespace

MultipartReader::MultipartReader(io::Reader& body, std::string_view boundary)
    : in_(body), dashBoundary_("--" + std::string(boundary)) {}

// Makes at least `want` unread bytes available, or fewer only once the body has ended, so callers
// must check the returned count. A read of zero bytes marks the end for good.
Result<size_t> MultipartReader::fill(size_t want) {
    while (end_ - pos_ < want && !eof_) {
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
        }
        // The buffer only grows, so its bytes are zeroed once rather than on every read.
        if (buf_.size() < end_ + kChunk) buf_.resize(end_ + kChunk);
        auto n = in_.read(buf_.data() + end_, kChunk);
        if (!n) return fail(n.error());
        if (*n == 0) eof_ = true;
        end_ += *n;
    }
    return end_ - pos_;
}

// What follows a dash-boundary at `at`; the caller has filled kTailMax bytes past it.
std::pair<MultipartReader::Tail, size_t> MultipartReader::classifyTail(size_t at) {
    std::string_view rest(buf_.data() + at, end_ - at);
    if (rest.starts_with("--")) return {Tail::final, 2};
    size_t blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\t')) ++blanks;
    std::string_view after = rest.substr(blanks);
    // The first boundary line fixes the line break; browsers send CRLF, some tools LF.
    std::string nl = !nl_.empty() ? nl_ : after.starts_with("\n") ? "\n" : "\r\n";
    if (after.starts_with(nl)) {
        nl_ = nl;
        return {Tail::next, blanks + nl.size()};
    }
    // With the boundary --abc, "--abcd" is ordinary content, while "--abc x", or a body that stops
    // right after --abc, is classed as malformed.
    if (rest.empty() || blanks > 0 || after.starts_with("\r") || after.starts_with("\n")) return {Tail::malformed, 0};
    return {Tail::notBoundary, 0};
}

Error MultipartReader::skipPreamble() {
    // A boundary counts only at the start of a line. When the window holds no line feed, all of it
    // is dropped and the next window begins in mid-line.
    bool lineStart = true;
    for (;;) {
        auto avail = fill(dashBoundary_.size() + kTailMax);
        if (!avail) return avail.error();
        std::string_view rest(buf_.data() + pos_, *avail);
        if (rest.empty()) return Error("multipart: NextPart: EOF");
        if (lineStart && rest.starts_with(dashBoundary_)) {
            auto [tail, used] = classifyTail(pos_ + dashBoundary_.size());
            if (tail == Tail::next) {
                pos_ += dashBoundary_.size() + used;
                state_ = State::headers;
                return {};
            }
            if (tail == Tail::final) {
                state_ = State::done;
                return {};
            }
        }
        size_t lf = rest.find('\n');
        lineStart = lf != std::string_view::npos;
        pos_ += lineStart ? lf + 1 : rest.size();
    }
}

Result<PartHeaders> MultipartReader::readHeaders() {
    PartHeaders out;
    std::string lastName;
    size_t total = 0;
    for (;;) {
        size_t lf;
        for (;;) {
            std::string_view have(buf_.data() + pos_, end_ - pos_);
            lf = have.find('\n');
            if (lf != std::string_view::npos) break;
            // Tested before reading more, since a line without an end would otherwise grow the
            // buffer for as long as the body lasts.
            if (total + have.size() > kMaxHeaderBytes) return fail("multipart: message too large");
            if (eof_) return fail("multipart: unexpected EOF in part headers");
            // Asking for one byte more than is held forces a read.
            auto avail = fill(have.size() + 1);
            if (!avail) return fail(avail.error());
        }
        std::string_view line(buf_.data() + pos_, lf);
        pos_ += lf + 1;
        total += lf + 1;
        if (total > kMaxHeaderBytes) return fail("multipart: message too large");
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) return out;
        if (line.front() == ' ' || line.front() == '\t') {
            if (lastName.empty()) return fail("malformed MIME header: missing colon");
            out.fields[lastName] += " " + std::string(trimBlanks(line));
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return fail("malformed MIME header line");
        std::string name(trimBlanks(line.substr(0, colon)));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // Continuation lines extend only the value that was kept.
        lastName = out.fields.emplace(name, std::string(trimBlanks(line.substr(colon + 1)))).second ? name : "";
    }
}

Result<std::optional<PartHeaders>> MultipartReader::nextPart() {
    if (state_ == State::content) {
        // Drains the rest of the part with a sink that takes everything, which moves state_ on to
        // headers or done.
        if (Error e = readContent([](std::string_view) { return Error(); })) return fail(e);
    }
    if (state_ == State::preamble) {
        if (Error e = skipPreamble()) return fail(e);
    }
    if (state_ == State::done) return std::optional<PartHeaders>();
    auto headers = readHeaders();
    if (!headers) return fail(headers.error());
    state_ = State::content;
    return std::optional<PartHeaders>(std::move(*headers));
}

Error MultipartReader::readContent(const std::function<Error(std::string_view)>& sink) {
    if (state_ != State::content) return Error("multipart: no part to read");
    // nl_ is set by now, as a part is reached only past a boundary line. The line break belongs to
    // the delimiter, so it is not handed on as content.
    const std::string delim = nl_ + dashBoundary_;
    bool atStart = true;  // a part may end at once with no line break before its boundary
    size_t scanned = 0;   // bytes past pos_ known to start no boundary
    for (;;) {
        // Bytes cleared by false hits pile up in the buffer; passing them on here keeps it bounded
        // when content is full of near-boundaries.
        if (scanned >= kChunk) {
            if (Error e = sink(std::string_view(buf_.data() + pos_, scanned))) return e;
            pos_ += scanned;
            scanned = 0;
        }
        // A whole chunk at a time, so the sink sees large pieces even when reads are short.
        auto avail = fill(std::max(kChunk, scanned + delim.size() + kTailMax));
        if (!avail) return avail.error();
        std::string_view view(buf_.data() + pos_, *avail);
        size_t hit, skip = delim.size();
        if (atStart && view.starts_with(dashBoundary_)) {
            hit = 0;
            skip = dashBoundary_.size();
        } else {
            // Starts behind the last false hit, which would otherwise be found again; the offset
            // is then counted from pos_ once more.
            hit = findBytes(view.substr(scanned), delim);
            if (hit != std::string_view::npos) hit += scanned;
        }
        atStart = false;
        if (hit == std::string_view::npos) {
            if (eof_) return Error("multipart: unexpected EOF");
            // Keep what could be the start of a boundary cut by the read.
            size_t emit = view.size() - std::min(view.size(), delim.size() - 1);
            // With a delimiter of 6 bytes and 65536 in view, 65531 go out and 5 stay, as a
            // boundary may begin in those.
            if (Error e = sink(view.substr(0, emit))) return e;
            pos_ += emit;
            scanned = 0;
            continue;
        }
        auto more = fill(hit + skip + kTailMax);  // offsets stay valid: they count from pos_
        if (!more) return more.error();
        auto [tail, used] = classifyTail(pos_ + hit + skip);
        switch (tail) {
            case Tail::next:
            case Tail::final:
                // The piece may be empty, for instance when the part has no content, so a sink
                // must accept that. If the sink fails, state_ stays at content.
                if (Error e = sink(std::string_view(buf_.data() + pos_, hit))) return e;
                pos_ += hit + skip + used;
                state_ = tail == Tail::next ? State::headers : State::done;
                return {};
            case Tail::malformed:
                return Error("multipart: malformed boundary line");
            case Tail::notBoundary:
                // The match was only the start of longer text: bytes up to and including its first
                // one are content, and the search goes on after it.
                scanned = hit + 1;
                break;
        }
    }
}

}  // namespace platform::form
