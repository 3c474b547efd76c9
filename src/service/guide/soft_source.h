// The package-feed mirror the package manager uses: the built-in mirror table, the
// current mirror read from the feed list, and moving every feed to another mirror.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/guide_service.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

inline constexpr const char* kFeedListPath = "/etc/opkg/distfeeds.conf";
inline constexpr const char* kFeedListTemplatePath = "/rom/etc/opkg/distfeeds.conf";

// The eight mirrors in table order, their base URLs built from the mirror-host settings.
std::vector<models::GuideSoftSourceInfo> softSourceTable();

// The base feed URL of a feed list: scheme, host, "/" and an optional "openwrt/" of the
// first "*_base" feed. Fails with "feed not found".
platform::Result<std::string> getDistFeedUrlByContent(std::string_view content);
// The same from the router's feed list; its read error is returned unchanged.
platform::Result<std::string> getDistFeedUrl();

// "scheme://host/" when the host names the official feed host (holds "openwrt"), else
// "scheme://host/openwrt/". Fails with "解析orvaneos_base软件源信息失败" when `url` does not parse.
platform::Result<std::string> canonicalFeedUrl(std::string_view url);

// Every feed URL of the template's list (or, without a readable template, of the
// target's) moved to `base`, written over the target whole: an existing target keeps
// its mode, a new one gets 0644.
platform::Error replaceOpkg(const std::string& base, std::string_view templatePath, std::string_view targetPath);

platform::Result<models::GuideSoftSourceResponse> GuideGetSoftSource(const platform::Context& ctx);
platform::Result<models::GuideSoftSourceResponse> GuidePostSoftSource(const platform::Context& ctx,
                                                                      platform::io::Reader& body);
// Every row of the mirror table, in order; never fails.
platform::Result<models::GuideSoftSourceListResponse> GetGuideSoftSourceList(const platform::Context& ctx);

}  // namespace service
