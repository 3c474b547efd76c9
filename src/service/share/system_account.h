// Whether a quick Samba share may give a share to a system user of a requested name.
#pragma once

#include <string_view>

#include "platform/error.h"

namespace service {

// The refusal, worded as the failure to add the user.
inline constexpr const char* kSambaUserFailed =
    "添加samba用户失败，请修改用户名再试，注意不能包含大写字母，并且第一位不是数字";

// Samba's own account file.
inline constexpr const char* kSambaPasswordFile = "/etc/samba/smbpasswd";

// A portable login name ("^[a-z_][a-z0-9_-]{0,31}$") that no account in /etc/passwd has
// yet, or the user an earlier quick share made (shell /sbin/nologin, primary group users,
// an account in Samba's file), whose Samba password is then set again. Any other existing
// account (root, a daemon) is refused: `useradd` would fail unseen and give it a Samba
// password. An unreadable /etc/passwd is the error.
platform::Error checkShareUser(std::string_view name);

}  // namespace service
