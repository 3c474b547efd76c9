// The file-sharing service's own users: listing, creating, changing a password, deleting.
// Each rule on user names applies to the operations that name it.
#pragma once

#include "models/share.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Every user section that has a user name, in order, with its password as stored.
platform::Result<models::ShareUserListResponse> ShareUserList(const platform::Context& ctx);

// A new user: a lower-case name of at most 15 bytes that no user has, not a reserved name.
platform::Error ShareUserCreate(const platform::Context& ctx, platform::io::Reader& body);

// The password of the last user of that name; the name's pattern is not checked.
platform::Error ShareUserUpdate(const platform::Context& ctx, platform::io::Reader& body);

// Deletes the last user of that name; shares keep the name in their access lists.
platform::Error ShareUserDelete(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
