// The OS's sandbox mode: the writable overlay kept on an external partition until it is
// committed, reset or left, each of which ends in a reboot.
#pragma once

#include <chrono>

#include "models/nas_prepare.h"
#include "platform/context.h"
#include "platform/io.h"
#include "service/storage/partition_format.h"

namespace service {

// GET nas/sandbox/: "unsupport" without the tool or on a status other than 0 and 1.
platform::Result<models::NasSandboxStatusResponse> NasSanboxStatus(const platform::Context& ctx);
// GET nas/sandbox/disks/: the external disks.
platform::Result<models::NasSandboxDisksResponse> NasSanboxDisks(const platform::Context& ctx);

// POST nas/sandbox/: formats the partition and makes it the only fstab entry for /overlay.
platform::Error sandboxFormat(const platform::Context& ctx, const std::string& path,
                              std::chrono::steady_clock::duration settle = kFormatSettle);
platform::Error NasSanboxPartitionFormat(const platform::Context& ctx, platform::io::Reader& body);

// POST nas/sandbox/commit/, reset/ and exit/.
platform::Error NasSanboxSubmit(const platform::Context& ctx);
platform::Error NasSanboxReset(const platform::Context& ctx);
platform::Error NasSanboxExit(const platform::Context& ctx);

}  // namespace service
