// The values of a request: its query string and its body, URL-encoded or
// multipart/form-data. A body value wins over a query value of the same key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/fd.h"
#include "platform/form/values.h"
#include "platform/io.h"

namespace platform::form {

// One uploaded file, spooled to an unnamed temporary file that goes with it.
class File {
public:
    File(std::string fileName, std::string contentType, UniqueFd fd, int64_t size)
        : fileName_(std::move(fileName)), contentType_(std::move(contentType)), fd_(std::move(fd)), size_(size) {}

    // The name as the client sent it, path and all.
    const std::string& fileName() const { return fileName_; }
    const std::string& contentType() const { return contentType_; }
    int64_t size() const { return size_; }
    // A reader from the first byte; any number may be open at once.
    std::unique_ptr<io::Reader> open() const { return std::make_unique<FdReader>(fd_.get()); }

private:
    std::string fileName_;
    std::string contentType_;
    UniqueFd fd_;
    int64_t size_;
};

struct Limits {
    // Bytes of multipart values held in memory; file parts always go to disk.
    size_t maxMemory = 32 << 20;
    // A larger URL-encoded body is not parsed at all.
    size_t maxUrlEncoded = 10 << 20;
    // Where file parts are spooled; empty means $TMPDIR, else /tmp.
    std::string tempDir;
};

class Form {
public:
    // Never fails as a whole: a body that cannot be read leaves only the query
    // values, and error() says why.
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
    // The first file part of `key`, or null.
    const File* file(std::string_view key) const;
    // Why the query or the body was not (wholly) read; nil when both were.
    const Error& error() const { return error_; }

private:
    Values query_;
    Values body_;
    std::map<std::string, std::vector<File>, std::less<>> files_;
    Error error_;
};

}  // namespace platform::form
