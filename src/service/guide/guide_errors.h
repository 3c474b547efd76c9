// Error texts the network set-up operations share.
#pragma once

namespace service {

inline constexpr const char* kMissingParams = "missing params";
inline constexpr const char* kWanNotExists = "WAN not exists";
inline constexpr int64_t kCodeWanNotExists = -1011;

}  // namespace service
