// The BitTorrent trackers the aria2 set-up stores: typed by the user, or the public list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

inline constexpr const char* kTrackerListFailed = "请求btTacker列表失败，请检查设备网络后，重试或手动配置";
// A longer reply is no tracker list.
inline constexpr size_t kTrackerListMaxBytes = 1 << 20;

// The pieces between carriage returns, line feeds and commas, trimmed of white space at
// both ends, empty ones dropped, in the order of the text.
std::vector<std::string> splitTrackers(std::string_view text);

// GET https://HOST/best_aria2.txt of the tracker-list setting, within 2 s, the certificate
// checked against the setting's roots. Only a 200 reply of at most kTrackerListMaxBytes is
// used; anything else fails with kTrackerListFailed, the cause wrapped. Pieces holding a
// control byte are dropped.
platform::Result<std::vector<std::string>> fetchTrackerList(const platform::Context& ctx);

}  // namespace service
