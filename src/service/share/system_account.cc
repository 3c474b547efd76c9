#include "service/share/system_account.h"

#include <re2/re2.h>

#include <vector>

#include "platform/router_file.h"
#include "platform/strings.h"

namespace service {

namespace {

// The fields of the line of `name` in a colon-separated account file; empty when none.
std::vector<std::string_view> accountLine(std::string_view file, std::string_view name) {
    for (std::string_view line : platform::split(file, '\n')) {
        auto fields = platform::split(line, ':');
        if (fields.front() == name) return fields;
    }
    return {};
}

// Whether the account is one an earlier quick share made: not root, shell /sbin/nologin,
// primary group "users", and an account in Samba's password file.
bool madeByQuickShare(const std::vector<std::string_view>& passwd, std::string_view name) {
    if (passwd.size() < 7 || passwd[2] == "0" || passwd[6] != "/sbin/nologin") return false;
    auto group = platform::readRouterFile("/etc/group");
    auto users = group ? accountLine(*group, "users") : std::vector<std::string_view>{};
    if (users.size() < 3 || users[2] != passwd[3]) return false;
    auto samba = platform::readRouterFile(kSambaPasswordFile);
    return samba && !accountLine(*samba, name).empty();
}

}  // namespace

platform::Error checkShareUser(std::string_view name) {
    static const RE2 kLogin("[a-z_][a-z0-9_-]{0,31}");
    if (!RE2::FullMatch(name, kLogin)) return platform::Error(kSambaUserFailed);
    auto passwd = platform::readRouterFile("/etc/passwd");
    if (!passwd) return passwd.error();
    auto account = accountLine(*passwd, name);
    if (!account.empty() && !madeByQuickShare(account, name)) return platform::Error(kSambaUserFailed);
    return {};
}

}  // namespace service
