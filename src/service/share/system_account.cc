#include "service/share/system_account.h"

#include <re2/re2.h>

#include "platform/router_file.h"
#include "platform/strings.h"

namespace service {

platform::Error checkNewSystemUser(std::string_view name) {
    static const RE2 kLogin("[a-z_][a-z0-9_-]{0,31}");
    if (!RE2::FullMatch(name, kLogin)) return platform::Error(kSambaUserFailed);
    auto passwd = platform::readRouterFile("/etc/passwd");
    if (!passwd) return passwd.error();
    for (std::string_view line : platform::split(*passwd, '\n')) {
        if (line.substr(0, line.find(':')) == name) return platform::Error(kSambaUserFailed);
    }
    return {};
}

}  // namespace service
