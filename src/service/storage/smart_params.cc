/*
 * Allow-list checks for strings that become command arguments: a value passes only as a known word
 * or when each byte is in a small ASCII set.
 */
#include "service/storage/smart_params.h"

#include <algorithm>

namespace service {
namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }

bool pathByte(char c) {
    return lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/' || c == '-';
}

}  // namespace

bool validSmartDevicePath(std::string_view path) {
    constexpr std::string_view kDev = "/dev/";
    // The strict > refuses a bare "/dev/", which all_of would accept because it is true for an
    // empty range. A dot is not a path byte, so "/dev/../etc" fails.
    return path.size() > kDev.size() && path.starts_with(kDev) &&
           std::all_of(path.begin() + kDev.size(), path.end(), pathByte);
}

bool validSmartTestType(std::string_view type) {
    return type == "short" || type == "long" || type == "offline" || type == "conveyance";
}

bool validSmartLogType(std::string_view type) { return !type.empty() && std::all_of(type.begin(), type.end(), lower); }

}  // namespace service
