#include "server/unix_listener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fd.h"

namespace server {
namespace {

platform::Error sysError(const std::string& what, int err) {
    return platform::errorf("{}: {}", what, platform::errnoText(err));
}

}  // namespace

platform::Result<platform::http::Listener> listenUnix(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat st;
    if (slash != std::string::npos && !dir.empty() && ::stat(dir.c_str(), &st) != 0 && errno == ENOENT)
        ::mkdir(dir.c_str(), 0755);  // a failure shows in the steps below
    if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode))
        return platform::fail(platform::errorf("listen unix {}: a file that is no socket is in the way", path));

    // Bound inside a private folder, narrowed, then moved into place: no moment exists in
    // which another user could connect. The move replaces a socket left by an earlier run.
    std::string privateDir = dir + "/.tvXXXXXX";
    if (!::mkdtemp(privateDir.data()))
        return platform::fail(wrapPrefix("listen unix " + path + ": ", sysError("mkdtemp", errno)));
    std::string bound = privateDir + "/s";
    auto listener = platform::http::Listener::unix(bound);
    platform::Error err;
    if (!listener) {
        // Told by the final path: the private one means nothing to the reader.
        std::string text = listener.error().message();
        std::string inner = "listen unix " + bound + ": ";
        err = platform::Error(text.starts_with(inner) ? text.substr(inner.size()) : text);
    } else if (::chmod(bound.c_str(), 0600) != 0) {
        err = sysError("chmod", errno);
    } else if (::rename(bound.c_str(), path.c_str()) != 0) {
        err = sysError("rename", errno);
    }
    ::unlink(bound.c_str());
    ::rmdir(privateDir.c_str());
    if (err) return platform::fail(wrapPrefix("listen unix " + path + ": ", err));
    return std::move(*listener);
}

UnixListenerTask::UnixListenerTask(std::string path, platform::http::Handler handler, logger::Logger& log)
    : path_(std::move(path)), server_(std::move(handler), {.keepAlive = true}) {
    thread_ = std::thread([this, &log] {
        auto listener = listenUnix(path_);
        if (!listener) {
            log.Warnln("listen unix addr failed, err=", listener.error());
            return;
        }
        struct stat st;
        if (::lstat(path_.c_str(), &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
        }
        // Its end, whatever the reason, is not reported.
        (void)server_.serve(std::move(*listener));
    });
}

UnixListenerTask::~UnixListenerTask() {
    server_.close();
    thread_.join();
    struct stat st;
    if (ino_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        ::unlink(path_.c_str());
}

}  // namespace server
