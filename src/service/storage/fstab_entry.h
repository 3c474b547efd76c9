// Mount entries of the `fstab` package: one section of type mount per file-system UUID.
#pragma once

#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// Records uuid -> target (enabled), updating the entry of that UUID in place. With `keep`,
// an entry that has a target keeps it and nothing is written. Returns the target recorded;
// nothing is committed.
platform::Result<std::string> addFstab(const platform::Context& ctx, const std::string& uuid, const std::string& target,
                                       bool keep);

// uci commit fstab.
platform::Error commitFstab(const platform::Context& ctx);
// uci commit fstab, then block mount.
platform::Error commitFstabAndBlockMount(const platform::Context& ctx);

// Deletes every mount entry whose target is /overlay and commits.
platform::Error removeOverlayEntries(const platform::Context& ctx);

}  // namespace service
