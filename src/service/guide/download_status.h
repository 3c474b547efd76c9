// The state of the three download services as the guide shows it.
#pragma once

#include <string>

#include "models/guide_download.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// `uci get KEY` with every line feed removed; the run's error with an empty value.
platform::Result<std::string> uciGet(const platform::Context& ctx, const std::string& key);

// Each: {"status":"not installed"} alone without the service's init script; else running or
// stopped, and the options read (a failed read leaves its field empty, with a debug line).
models::GuideDownloadAria2Info getAria2Status(const platform::Context& ctx);
models::GuideDownloadQbittorrentInfo getQbittorrentStatus(const platform::Context& ctx);
models::GuideDownloadTransmissionInfo getTransmissionStatus(const platform::Context& ctx);

// The three records; never fails. The aria2 RPC secret is part of it and is never logged.
platform::Result<models::GuideDownloadServiceResponse> GuideGetDownloadServiceStatus(const platform::Context& ctx);

}  // namespace service
