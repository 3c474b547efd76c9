/*
 * Cuts one JSON value at a time out of a stream, with a scanner checking the syntax over a growing
 * buffer. readValue returns a view into that buffer, and decode moves scanp_ past the value only
 * after decoding it. The view is good only until the next refill, which may move or reallocate the
 * bytes.
 */
#include "platform/json/decoder.h"

#include <algorithm>

namespace platform::json {
namespace {

const Error& eofError() {
    static const Error e("EOF");
    return e;
}

bool nonSpace(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    }
    return false;
}

}  // namespace

Result<std::string_view> Decoder::readValue() {
    if (err_) return fail(err_);
    scan_.reset();
    size_t scanp = scanp_;
    for (;;) {
        for (; scanp < len_; ++scanp) {
            scanp += scan_.plainRun(buf_.data() + scanp, len_ - scanp);
            if (scanp == len_) break;
            auto op = scan_.step(static_cast<unsigned char>(buf_[scanp]));
            if (op == Scanner::End) break;  // the value ended before this byte
            // A closing bracket completes the value by itself, so it is returned without reading
            // on, which could block on a live stream.
            if ((op == Scanner::EndObject || op == Scanner::EndArray) && scan_.atTop()) {
                ++scanp;
                return std::string_view(buf_.data() + scanp_, scanp - scanp_);
            }
            if (op == Scanner::Failed) {
                err_ = scan_.err();
                return fail(err_);
            }
        }
        // Bytes left over mean the scanner reported the end; otherwise the buffer is used up.
        if (scanp < len_) break;
        size_t before = scanp - scanp_;  // refill moves the unread bytes to the front
        Error e = refill();
        scanp = scanp_ + before;
        if (e) {
            if (!e.is(eofError())) {
                err_ = e;
                return fail(err_);
            }
            if (scan_.step(' ') == Scanner::End) break;  // a number at the very end
            // Blanks alone count as a plain end of stream, while a cut-off value such as "[1,"
            // does not.
            err_ = nonSpace(buffered()) ? Error("unexpected EOF") : e;
            return fail(err_);
        }
    }
    return std::string_view(buf_.data() + scanp_, scanp - scanp_);
}

Error Decoder::refill() {
    if (scanp_ > 0) {
        std::copy(buf_.data() + scanp_, buf_.data() + len_, buf_.data());
        len_ -= scanp_;
        scanp_ = 0;
    }
    // At least 512 bytes are free for each read: an empty buffer grows to 4096, a full one of 4096
    // to 8192.
    if (buf_.size() - len_ < 512) buf_.resize(std::max<size_t>(4096, buf_.size() * 2));
    auto n = in_.read(buf_.data() + len_, buf_.size() - len_);
    if (!n) return n.error();
    if (*n == 0) return eofError();
    len_ += *n;
    return {};
}

}  // namespace platform::json
