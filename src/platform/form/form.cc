/*
 * Gathers a request's values from its query string and body, keeping the two apart so that lookups
 * can put the body first. FormReader parses the query, then either takes in a URL-encoded body
 * during construction or sets up a multipart reader that nextFile steps through. Plain value parts
 * go into the form on the way, while a file part halts the loop so the caller can take its content
 * with readFile. finish runs the same loop to the end.
 */
#include "platform/form/form.h"

#include "platform/form/media_type.h"

namespace platform::form {
namespace {

constexpr size_t kMaxParts = 1000;

// Reads the body up to `limit` + 1 bytes, to tell "exactly at the limit" from "over it".
Result<std::string> readUpTo(io::Reader& body, size_t limit) {
    std::string out;
    char buf[64 * 1024];
    while (out.size() <= limit) {
        // With a limit of 10 and 8 bytes held, this asks for at most 3; a result of 11 bytes then
        // tells the caller the body is too large.
        auto n = body.read(buf, std::min(sizeof buf, limit + 1 - out.size()));
        if (!n) return fail(n.error());
        if (*n == 0) break;
        out.append(buf, *n);
    }
    return out;
}

}  // namespace

Form Form::fromQuery(std::string_view rawQuery) {
    Form form;
    form.error_ = parseQuery(rawQuery, form.query_);
    return form;
}

Form Form::parse(std::string_view contentType, std::string_view rawQuery, io::Reader& body, const Limits& limits) {
    return FormReader(contentType, rawQuery, body, limits).finish();
}

std::string Form::value(std::string_view key) const {
    const auto& fromBody = body_.all(key);
    return fromBody.empty() ? query_.get(key) : fromBody.front();
}

std::vector<std::string> Form::values(std::string_view key) const {
    auto out = body_.all(key);
    const auto& fromQuery = query_.all(key);
    out.insert(out.end(), fromQuery.begin(), fromQuery.end());
    return out;
}

// The multipart reader keeps a reference to the body, so the body must outlive this object.
FormReader::FormReader(std::string_view contentType, std::string_view rawQuery, io::Reader& body, const Limits& limits)
    : form_(Form::fromQuery(rawQuery)), memoryLeft_(limits.maxMemory) {
    if (Error e = start(contentType, body, limits)) failWith(std::move(e));
}

Error FormReader::start(std::string_view contentType, io::Reader& body, const Limits& limits) {
    if (contentType.empty()) return {};
    auto media = parseMediaType(contentType);
    if (!media) return media.error();
    if (media->type == "application/x-www-form-urlencoded") {
        auto text = readUpTo(body, limits.maxUrlEncoded);
        if (!text) return text.error();
        if (text->size() > limits.maxUrlEncoded) return Error("http: POST too large");
        // A bad pair is skipped and the rest kept.
        Error e = parseQuery(*text, form_.body_);
        if (e && !form_.error_) form_.error_ = std::move(e);
    } else if (media->type == "multipart/form-data") {
        const std::string& boundary = media->params["boundary"];
        if (boundary.empty()) return Error("no multipart boundary param in Content-Type");
        parts_.emplace(body, boundary);
    }
    return {};
}

// A body that fails keeps none of its values: only the query's stay.
void FormReader::failWith(Error e) {
    // The first error stays, so a bad query hides a later body failure. Dropping parts_ makes
    // later nextFile calls return nullopt.
    if (!form_.error_) form_.error_ = std::move(e);
    form_.body_ = Values();
    parts_.reset();
}

std::optional<FilePart> FormReader::nextFile() {
    while (parts_) {
        auto next = parts_->nextPart();
        if (!next) {
            failWith(next.error());
            break;
        }
        if (!*next) {
            parts_.reset();
            break;
        }
        // Counts files and skipped parts too: 1000 pass and the next one fails the form.
        if (partCount_++ == kMaxParts) {
            failWith(Error("multipart: message too large"));
            break;
        }
        auto disposition = parseMediaType((*next)->get("content-disposition"));
        if (!disposition || disposition->type != "form-data") continue;
        std::string name = disposition->params["name"];
        if (name.empty()) continue;
        std::string fileName = disposition->params["filename"];
        // The content is still unread here; the next nextFile call discards it unless readFile
        // took it first.
        if (!fileName.empty()) return FilePart{std::move(name), std::move(fileName), (*next)->get("content-type")};
        std::string value;
        Error e = parts_->readContent([&](std::string_view piece) {
            // The allowance is shared by all value parts: with 100 bytes left, a piece of 60
            // leaves 40, and one of 50 then fails.
            if (piece.size() > memoryLeft_) return Error("multipart: message too large");
            memoryLeft_ -= piece.size();
            value += piece;
            return Error();
        });
        if (e) {
            failWith(e);
            break;
        }
        form_.body_.add(std::move(name), std::move(value));
    }
    return std::nullopt;
}

Error FormReader::readFile(const std::function<Error(std::string_view)>& sink) {
    if (!parts_) return form_.error_ ? form_.error_ : Error("multipart: no part to read");
    // Reading the same part twice is an error, and like other failures here it empties the body
    // values.
    Error e = parts_->readContent(sink);
    if (e) failWith(e);
    return e;
}

Form FormReader::finish() {
    while (nextFile()) {
    }
    // form_ is moved out, so the reader is spent after this.
    return std::move(form_);
}

}  // namespace platform::form
