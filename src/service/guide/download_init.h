// Setting up a download service (aria2, qBittorrent, Transmission) on a folder of a data
// disk: its options written, the service enabled and restarted.
#pragma once

#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// Request values holding a control byte are refused as a body that does not decode: they
// would become lines of the service's own configuration file. aria2 and Transmission say
// kBadRequestBody then, qBittorrent its own decoding text.
inline constexpr const char* kQbittorrentBadBody = "获取请求数据失败";

// The trackers are fetched before any option is staged, so a failed fetch leaves the aria2
// package as it was; the typed ones (btTracker) are used as given.
platform::Error GuideInitAria2(const platform::Context& ctx, platform::io::Reader& body);
platform::Error GuideInitQbittorrent(const platform::Context& ctx, platform::io::Reader& body);
platform::Error GuideInitTransmission(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
