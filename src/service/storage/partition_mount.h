// Mounting a partition at a chosen place, and the mount point proposed for a device.
#pragma once

#include <string>

#include "models/nas_prepare.h"
#include "platform/context.h"
#include "platform/io.h"

namespace service {

// POST nas/disk/partition/mount.
platform::Result<models::NasDiskPartitionMountResponse> NasDiskPartitionMount(const platform::Context& ctx,
                                                                              platform::io::Reader& body);

// "/mnt/" + the naming script's name for the path's last element.
platform::Result<models::NasDiskMountPointResponse> NasDiskMountPoint(const platform::Context& ctx,
                                                                      const std::string& path);

// POST nas/disk/mountpoint/: decodes the path and proposes its mount point.
platform::Result<models::NasDiskMountPointResponse> PostNasDiskMountPoint(const platform::Context& ctx,
                                                                          platform::io::Reader& body);

}  // namespace service
