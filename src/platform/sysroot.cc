/*
 * Keeps one process-wide prefix that sysPath puts before router paths. Set it before starting
 * threads that use it, since no lock guards the string.
 */
#include "platform/sysroot.h"

namespace platform {
namespace {
std::string& root() {
    static std::string r;
    return r;
}
}  // namespace

const std::string& systemRoot() { return root(); }

void setSystemRoot(std::string r) {
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    // With "/" stored as empty, sysPath returns paths unchanged.
    if (r == "/") r.clear();
    root() = std::move(r);
}

std::string sysPath(std::string_view path) {
    const std::string& r = root();
    if (r.empty()) return std::string(path);
    std::string out = r;
    if (path.empty() || path.front() != '/') out += '/';
    out += path;
    return out;
}

}  // namespace platform
