/*
 * Tests a path with stat, which follows links, so a dangling link counts as absent.
 */
#include "service/core/exists.h"

#include <sys/stat.h>

#include "platform/sysroot.h"

namespace service {

bool Exists(std::string_view path) {
    struct stat st;
    return ::stat(platform::sysPath(path).c_str(), &st) == 0;
}

}  // namespace service
