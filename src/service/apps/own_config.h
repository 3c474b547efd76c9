// The program's own UCI package `tarnvale`: generic reads, writes and deletes
// of the options of its section `main`, and the global folders kept there.
#pragma once

#include "models/global_folders.h"
#include "models/tarnvale_config.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// "无法访问/etc/config/tarnvale" when the package file cannot be inspected: the
// program never creates it.
platform::Error checkOwnConfig();

// The option's value ("option") or values ("list"); only values without blanks are read back.
platform::Result<models::TarnvaleConfigResponse> TarnvaleGetConfig(const platform::Context& ctx,
                                                                   platform::io::Reader& body);
// Sets the option to each value in turn, or appends each to the list; then commits.
platform::Error TarnvaleSetConfig(const platform::Context& ctx, platform::io::Reader& body);
platform::Error TarnvaleDeleteConfig(const platform::Context& ctx, platform::io::Reader& body);

platform::Result<models::GlobalFoldersResponse> GlobalFoldersGetConfig(const platform::Context& ctx);
// Sets all five folders; an absent one becomes empty.
platform::Error GlobalFoldersPostConfig(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
