// An owned file descriptor and the few blocking I/O steps done on one.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/io.h"

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports a failure, which the destructor cannot.
    Error close();

private:
    int fd_ = -1;
};

// An errno's text as Go prints it: "no such file or directory". Every error
// text of the programs uses this form.
std::string errnoText(int err);
// The C library's own capitalised text, "No such file or directory": only for
// the few replies that have always shown it so (socket set-up, /proc/stat).
std::string libcErrnoText(int err);

// Writes all of `data`, retrying short writes and EINTR.
Error writeAll(int fd, std::string_view data);

// One pread at `offset`, retried on EINTR; 0 at the end of the file.
Result<size_t> readAt(int fd, char* buf, size_t n, off_t offset);

// Reads a descriptor from an offset with pread, so several readers can share it.
class FdReader : public io::Reader {
public:
    explicit FdReader(int fd, off_t offset = 0) : fd_(fd), offset_(offset) {}
    Result<size_t> read(char* buf, size_t n) override;

private:
    int fd_;
    off_t offset_;
};

}  // namespace platform
