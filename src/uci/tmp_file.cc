#include "uci/tmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "uci/errors.h"

namespace uci {
namespace {

class tmpFileImpl : public tmpFile {
public:
    tmpFileImpl(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~tmpFileImpl() override { Close(); }

    platform::Error write(std::string_view data) override {
        while (!data.empty()) {
            ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return makeError<PathError>("write", path_, errno);
            data.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }
    platform::Error Chmod(mode_t mode) override {
        return ::fchmod(fd_, mode) == 0 ? platform::Error() : makeError<PathError>("chmod", path_, errno);
    }
    platform::Error Sync() override {
        return ::fsync(fd_) == 0 ? platform::Error() : makeError<PathError>("sync", path_, errno);
    }
    platform::Error Close() override {
        if (fd_ < 0) return {};
        int rc = ::close(std::exchange(fd_, -1));
        return rc == 0 ? platform::Error() : makeError<PathError>("close", path_, errno);
    }
    platform::Error Remove() override {
        return ::unlink(path_.c_str()) == 0 ? platform::Error() : makeError<PathError>("remove", path_, errno);
    }
    platform::Error Rename(const std::string& newPath) override {
        if (::rename(path_.c_str(), newPath.c_str()) != 0)
            return makeError<PathError>("rename", path_ + " " + newPath, errno);
        path_ = newPath;
        return {};
    }

private:
    int fd_;
    std::string path_;
};

}  // namespace

platform::Result<std::unique_ptr<tmpFile>> createTempFile(const std::string& dir, const std::string& pattern) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    size_t star = pattern.rfind('*');
    std::string prefix = star == std::string::npos ? pattern : pattern.substr(0, star);
    std::string suffix = star == std::string::npos ? "" : pattern.substr(star + 1);
    for (int attempt = 0;; ++attempt) {
        std::string path = dir + "/" + prefix + std::to_string(rng()) + suffix;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return std::make_unique<tmpFileImpl>(fd, std::move(path));
        if (errno != EEXIST || attempt == 1000) return platform::fail(makeError<PathError>("open", path, errno));
    }
}

}  // namespace uci
