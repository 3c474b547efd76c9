// The values of a request: its query string and its body, URL-encoded or
// multipart/form-data. A body value wins over a query value of the same key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/form/multipart.h"
#include "platform/form/values.h"
#include "platform/io.h"

namespace platform::form {

struct Limits {
    // Bytes of multipart values held in memory; file contents are never kept here.
    size_t maxMemory = 32 << 20;
    // A larger URL-encoded body is not parsed at all.
    size_t maxUrlEncoded = 10 << 20;
};

class Form {
public:
    // Never fails as a whole: a body that cannot be read leaves only the query
    // values, and error() says why. The contents of file parts are skipped.
    static Form parse(std::string_view contentType, std::string_view rawQuery, io::Reader& body,
                      const Limits& limits = {});
    // A form of the query string alone.
    static Form fromQuery(std::string_view rawQuery);

    // The first value, the body's before the query's; empty when absent.
    std::string value(std::string_view key) const;
    // Every value, the body's and then the query's.
    std::vector<std::string> values(std::string_view key) const;
    // The first value from the query string only.
    std::string queryValue(std::string_view key) const { return query_.get(key); }
    // Whether the body holds `key`, so that no later value can change value(key).
    bool inBody(std::string_view key) const { return body_.has(key); }
    // Why the query or the body was not (wholly) read; nil when both were.
    const Error& error() const { return error_; }

private:
    friend class FormReader;

    Values query_;
    Values body_;
    Error error_;
};

// A file part of a multipart body.
struct FilePart {
    std::string name;      // the form field
    std::string fileName;  // as the client sent it, path and all
    std::string contentType;
};

// Reads a request's values as Form::parse does, stopping at each file part,
// so that its content goes where it belongs as it arrives instead of being
// kept anywhere first.
class FormReader {
public:
    FormReader(std::string_view contentType, std::string_view rawQuery, io::Reader& body, const Limits& limits = {});

    // Reads on to the next file part, keeping the values before it; nullopt
    // at the end of the body or once it failed.
    std::optional<FilePart> nextFile();
    // Hands the current file part's content to `sink` in pieces until its end;
    // a part it is not called for is skipped. A failure of the body, or of the
    // sink, fails the form.
    Error readFile(const std::function<Error(std::string_view)>& sink);
    // The values read so far.
    const Form& form() const { return form_; }
    // Reads the rest of the body, skipping file contents: the whole form.
    Form finish();

private:
    Error start(std::string_view contentType, io::Reader& body, const Limits& limits);
    void failWith(Error e);

    Form form_;
    std::optional<MultipartReader> parts_;
    size_t memoryLeft_;
    size_t partCount_ = 0;
};

}  // namespace platform::form
