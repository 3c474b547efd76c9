// Whether a quick Samba share may make a system user of a requested name.
#pragma once

#include <string_view>

#include "platform/error.h"

namespace service {

// The refusal, worded as the failure to add the user.
inline constexpr const char* kSambaUserFailed =
    "添加samba用户失败，请修改用户名再试，注意不能包含大写字母，并且第一位不是数字";

// A portable login name ("^[a-z_][a-z0-9_-]{0,31}$") that no account in /etc/passwd has
// yet. An existing account would make `useradd` fail unseen and give root or a daemon a
// Samba password. An unreadable /etc/passwd is the error.
platform::Error checkNewSystemUser(std::string_view name);

}  // namespace service
