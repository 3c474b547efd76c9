#include "utils/path_access.h"

#include <sys/stat.h>

#include "platform/sysroot.h"

namespace utils {

bool canAccessPath(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;  // stat would see a shorter path
    struct stat st;
    return ::stat(platform::sysPath(path).c_str(), &st) == 0;
}

}  // namespace utils
