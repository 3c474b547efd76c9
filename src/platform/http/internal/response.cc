/*
 * Turns a handler's calls into one HTTP/1.x reply on the connection. Setting a status freezes a
 * copy of the headers, body bytes gather in a buffer, and the head goes out when the buffer fills,
 * on a flush or at the end, because its framing depends on what is known by then: a length,
 * chunks, or closing. finish() runs after the handler and writes what remains. The first write
 * error is kept and stops later output, and a connection that was taken over is left alone.
 */
#include "platform/http/internal/response.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/http/content_type.h"
#include "platform/http/http_time.h"
#include "platform/http/serve_content.h"
#include "platform/http/status.h"

namespace platform::http::internal {

namespace {

// Body bytes held back so a short reply gets a Content-Length.
constexpr size_t kBufferLimit = 64 * 1024;
// Most bytes one sendfile call is asked for.
constexpr int64_t kSendFileChunk = 1 << 30;
// Body bytes of a request the handler did not read that are drained to keep the connection.
constexpr size_t kMaxPostHandlerRead = 256 * 1024;

// A CR or LF inside a value would end the header line early and turn the rest into further header
// lines, so each one becomes a space.
std::string headerValue(std::string_view v) {
    std::string out(v);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

// The Date value, formatted at most once a second on each connection thread.
const std::string& currentDate() {
    // No current time equals -1, so the first call on a thread formats the text. The returned
    // reference is to this thread's string, which a later call may rewrite.
    thread_local std::time_t second = -1;
    thread_local std::string text;
    auto now = std::chrono::system_clock::now();
    std::time_t s = std::chrono::system_clock::to_time_t(now);
    if (s != second) {
        second = s;
        text = formatHttpTime(now);
    }
    return text;
}

}  // namespace

Response::Response(Conn& conn, const Request& req, bool keepAlive, TakeOver takeOver)
    : conn_(conn),
      head_(req.method() == "HEAD"),
      protoMinor_(req.protoMinor()),
      keepAliveHeader_(req.protoMinor() == 0 && keepAlive),
      takeOver_(std::move(takeOver)),
      closeAfter_(!keepAlive) {}

bool Response::bodyAllowed() const { return bodyAllowedForStatus(status_); }

void Response::writeHeader(int status) {
    // The first status wins; a later call changes neither the status nor the frozen headers.
    if (status_ != 0 || takenOver_) return;
    status_ = status;
    sent_ = header_;
    std::string cl = sent_.get("Content-Length");
    if (!cl.empty()) {
        int64_t n = -1;
        auto [end, ec] = std::from_chars(cl.data(), cl.data() + cl.size(), n);
        // The whole value must be a non-negative decimal that fits: "12" is kept, while "12x" or
        // "-1" is dropped and the reply is framed as if no length had been given.
        if (ec == std::errc() && end == cl.data() + cl.size() && n >= 0) {
            declaredLength_ = n;
        } else {
            sent_.del("Content-Length");
        }
    }
}

Error Response::write(std::string_view data) {
    if (takenOver_) return Error("http: connection has been hijacked");
    if (status_ == 0) writeHeader(200);
    if (!bodyAllowed()) return Error("http: request method or response status code does not allow body");
    if (writeError_) return writeError_;
    // Counted before the HEAD check, so a HEAD reply can still give the length of the body it
    // leaves out. Refused bytes count too: with 10 declared, writes of 8 and 5 make 13, the second
    // is refused whole, and finish() closes the connection over the mismatch.
    written_ += static_cast<int64_t>(data.size());
    if (declaredLength_ >= 0 && written_ > declaredLength_)
        return Error("http: wrote more than the declared Content-Length");
    if (head_) return {};
    // A large piece skips the copy into the buffer, but only when the head is out and no older
    // bytes wait, or the order on the wire would break.
    if (headSent_ && buffer_.empty() && data.size() >= kBufferLimit) return sendBody(data);
    buffer_.append(data);
    if (buffer_.size() >= kBufferLimit) return flush();
    return {};
}

// Only a body of declared length is sent this way: it needs no chunk framing and
// no look at its bytes to type it. Short ones stay buffered, so a small reply
// still goes out in one write.
bool Response::sendsDirect(const Content& content, int64_t length) const {
    return content.fd() >= 0 && length >= static_cast<int64_t>(kBufferLimit) && !takenOver_ && !head_ &&
           bodyAllowed() && !writeError_ && declaredLength_ >= 0 && written_ + length <= declaredLength_ &&
           (headSent_ || sent_.has("Content-Type"));
}

Error Response::copyFrom(const Content& content, int64_t offset, int64_t length) {
    // Must come before sendsDirect(), which reads the status, declared length and frozen headers
    // that this sets.
    if (status_ == 0) writeHeader(200);
    if (!sendsDirect(content, length)) return ResponseWriter::copyFrom(content, offset, length);
    // The head and any buffered bytes have to reach the socket before the file's bytes do.
    if (auto err = flush()) return err;
    while (length > 0) {
        auto sent = conn_.sendFile(content.fd(), offset, static_cast<size_t>(std::min(length, kSendFileChunk)));
        if (!sent) {
            // offset and length have moved on with each send, so the fallback continues where
            // sendfile stopped and no byte is sent or counted twice.
            if (sent.error().is(errNoSendFile())) return ResponseWriter::copyFrom(content, offset, length);
            writeError_ = sent.error();
            return writeError_;
        }
        if (*sent == 0) return Error("unexpected EOF");  // the file shrank
        written_ += static_cast<int64_t>(*sent);
        offset += static_cast<int64_t>(*sent);
        length -= static_cast<int64_t>(*sent);
    }
    return {};
}

Error Response::flush() {
    if (takenOver_) return Error("http: connection has been hijacked");
    if (status_ == 0) writeHeader(200);
    // Not final: more body may follow, so a body without a declared length gets chunks on HTTP/1.1
    // and ends with the connection on HTTP/1.0.
    if (!headSent_) sendHead(false);
    std::string pending;
    pending.swap(buffer_);
    return sendBody(pending);
}

Result<ConnPtr> Response::takeOver() {
    if (takenOver_) return fail("http: connection has been hijacked");
    // A reply already begun goes out before the connection changes hands. With no status set,
    // nothing is written and the new owner starts on an untouched reply.
    if (status_ != 0) {
        if (auto err = flush()) return fail(err);
    }
    auto conn = takeOver_();
    // Set only on success, so after a failed takeover the handler can still reply normally.
    if (conn) takenOver_ = true;
    return conn;
}

Error Response::send(std::string_view data) {
    if (writeError_) return writeError_;
    writeError_ = conn_.write(data);
    return writeError_;
}

Error Response::sendBody(std::string_view data) {
    // Empty data must not reach the chunk code below, because a chunk of size 0 would end the
    // body. It does get here, for instance after sendHead() has sent the buffer along with the
    // head.
    if (data.empty() || head_ || !bodyAllowed()) return writeError_;
    if (!chunked_) return send(data);
    // The size line is in hex: 255 bytes go out as "ff", CRLF, the bytes, CRLF.
    if (auto err = send(fmt::format("{:x}\r\n", data.size()))) return err;
    if (auto err = send(data)) return err;
    return send("\r\n");
}

void Response::sendHead(bool final) {
    headSent_ = true;
    bool allowed = bodyAllowed();
    bool hasLength = declaredLength_ >= 0;
    bool hasTE = sent_.has("Transfer-Encoding");
    if (hasToken(sent_.get("Connection"), "close")) closeAfter_ = true;

    Header extra;
    if (!sent_.has("Date")) extra.set("Date", currentDate());
    // At the end written_ is the size of the whole body. For HEAD a count of zero may only mean
    // that the handler skipped the body, so no length is given then.
    if (final && !hasLength && !hasTE && allowed && (!head_ || written_ > 0)) {
        extra.set("Content-Length", std::to_string(written_));
    } else if (!final && !hasLength && !hasTE && allowed && !head_) {
        if (protoMinor_ >= 1) {
            chunked_ = true;
        } else {
            closeAfter_ = true;  // an HTTP/1.0 body of unknown length ends with the connection
        }
    }
    // The buffer still holds the start of the body here, since no body byte is sent before the
    // head. HEAD is left out because its bytes were never buffered.
    if (allowed && !hasTE && !sent_.has("Content-Type") && !sent_.has("Content-Encoding") && written_ > 0 && !head_) {
        extra.set("Content-Type", detectContentType(buffer_));
    }
    if (closeAfter_ && !hasToken(sent_.get("Connection"), "close")) {
        extra.set("Connection", "close");
    } else if (keepAliveHeader_ && !closeAfter_) {
        extra.set("Connection", "keep-alive");
    }
    if (chunked_) extra.set("Transfer-Encoding", "chunked");

    std::string text = statusText(status_);
    std::string out = fmt::format("HTTP/1.{} {:03d} {}\r\n", protoMinor_ >= 1 ? 1 : 0, status_,
                                  text.empty() ? fmt::format("status code {}", status_) : text);
    auto entries = sent_.entries();
    // Sorted by name; being stable, the sort keeps repeated fields in the order entries() gave
    // them.
    std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : entries) out += fmt::format("{}: {}\r\n", key, headerValue(value));
    for (const auto& [key, value] : extra.entries()) out += fmt::format("{}: {}\r\n", key, value);
    out += "\r\n";
    // Chunked bytes stay in the buffer, as they need a size line that sendBody() writes.
    if (!chunked_ && !head_ && allowed && buffer_.size() < 16 * 1024) {
        // One write for a small reply.
        out += buffer_;
        buffer_.clear();
    }
    send(out);
}

void Response::finish(BodyReader& body) {
    // After a cut-off, a proper ending such as the last chunk would make the truncated reply look
    // complete.
    if (takenOver_ || cutOff_) return;
    if (status_ == 0) writeHeader(200);
    // Settled before sendHead(), so that a decision to close can still be announced in the
    // Connection header.
    if (!body.done()) {
        // Drain a modest rest so the connection can serve the next request; a larger one closes it.
        if (headSent_ || body.heldBack() || !body.discard(kMaxPostHandlerRead)) closeAfter_ = true;
    }
    if (!headSent_) sendHead(true);
    std::string pending;
    pending.swap(buffer_);
    sendBody(pending);
    // The zero-size chunk marks the end of the body; without it the client would go on waiting.
    if (chunked_) send("0\r\n\r\n");
    // A client promised 10 bytes but sent 7 would take the first 3 bytes of the next reply as the
    // rest, so the connection cannot be reused.
    if (declaredLength_ >= 0 && !head_ && bodyAllowed() && written_ != declaredLength_) closeAfter_ = true;
}

void Response::fault() {
    if (takenOver_) return;
    // A head already sent cannot be changed to a 500. The flag makes finish() skip the ending and
    // broken() report true.
    if (headSent_) {
        cutOff_ = true;
        return;
    }
    header_ = Header();
    buffer_.clear();
    written_ = 0;
    // Back to 0, or writeHeader() would ignore the 500. chunked_ needs no reset, as only
    // sendHead() sets it.
    status_ = 0;
    declaredLength_ = -1;
    closeAfter_ = true;
    error(*this, statusText(500), 500);
}

}  // namespace platform::http::internal
