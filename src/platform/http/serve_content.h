// Serving a file's bytes as Go's http.ServeContent does: validators (Last-Modified, If-Match,
// If-Unmodified-Since, If-None-Match, If-Modified-Since, If-Range), single and multiple byte
// ranges, 416 for ranges past the end, HEAD without a body, Content-Type by extension or sniffing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fd.h"
#include "platform/http/http_time.h"
#include "platform/http/response_writer.h"

namespace platform::http {

// Bytes that can be read from any offset.
class Content {
public:
    virtual ~Content() = default;
    virtual int64_t size() const = 0;
    virtual Result<size_t> readAt(char* buf, size_t n, int64_t offset) const = 0;
    // The open file the bytes are read from, for sending them without a copy; -1 for none.
    virtual int fd() const { return -1; }
};

class StringContent : public Content {
public:
    // `data` must outlive the content (a built-in file, a test string).
    explicit StringContent(std::string_view data) : data_(data) {}
    int64_t size() const override { return static_cast<int64_t>(data_.size()); }
    Result<size_t> readAt(char* buf, size_t n, int64_t offset) const override;

private:
    std::string_view data_;
};

// An open file; it stays open until the reply is done.
class FileContent : public Content {
public:
    // `st` is the file's metadata, read from the open descriptor.
    FileContent(UniqueFd fd, const struct stat& st);
    int64_t size() const override { return size_; }
    Result<size_t> readAt(char* buf, size_t n, int64_t offset) const override;
    int fd() const override { return fd_.get(); }
    SystemTime modTime() const { return modTime_; }

private:
    UniqueFd fd_;
    int64_t size_;
    SystemTime modTime_;
};

// `name` gives the type by extension; a missing or zero `modTime` sends no Last-Modified.
void serveContent(ResponseWriter& w, const Request& r, std::string_view name, std::optional<SystemTime> modTime,
                  const Content& content);

}  // namespace platform::http
