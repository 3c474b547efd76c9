// Requests and replies of the RAID arrays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/nas_disk.h"
#include "models/result_response.h"

namespace models {

// DevicePaths is written even when empty, while an empty Level drops out, as only the second is
// omitempty.
struct RaidCreateRequest {
    std::vector<std::string> DevicePaths;  // member disks: /dev/sdb
    std::string Level;                     // "raid1", "linear", ...
};

struct RaidDeleteRequest {
    std::vector<std::string> Members;
    std::string MountPath;
    std::string Path;  // /dev/md0
};

// Add and recover.
struct RaidRecoverRequest {
    // Omitted from the JSON when false, so a missing key and false mean the same.
    bool CheckRaidPartition = false;
    std::string MemberPath;  // the new member disk
    std::string Path;
};

// The recover request's two paths without its partition flag.
struct RaidRemoveRequest {
    std::string MemberPath;
    std::string Path;
};

struct RaidDetailRequest {
    std::string Path;
};

// An unset optional is written as "disks":null, since the key is not omitempty. An optional
// holding an empty vector is a different value, [], so code that finds no array has to leave Disks
// unset rather than assign an empty list.
struct RaidListResponseResult {
    std::optional<std::vector<NasDiskInfo>> Disks;  // null when there is no array
};
using RaidListResponse = ResultResponse<RaidListResponseResult>;

// Describes a disk by text alone; an empty member gives no key.
struct RaidMemberInfo {
    std::string Model;
    std::string Name;
    std::string Path;
    std::string SizeStr;
};

// Same rule as for Disks above: unset gives null, so an empty vector must not be stored in its
// place.
struct RaidCreateListResponseResult {
    std::optional<std::vector<RaidMemberInfo>> Members;  // null when empty
};
using RaidCreateListResponse = ResultResponse<RaidCreateListResponseResult>;

// The text sits one level down, as {"result":{"detail":"..."}}, and an empty text drops the detail
// key.
struct RaidDetailResponseResult {
    std::string Detail;  // `mdadm -D` as it printed it
};
using RaidDetailResponse = ResultResponse<RaidDetailResponseResult>;

}  // namespace models

// These tables cannot be written once for a whole family of types, because C++ has no partial
// specialisation of function templates. Hence one short entry for each type, the response aliases
// included.
template <>
constexpr auto platform::json::fields<models::RaidCreateRequest>() {
    using R = models::RaidCreateRequest;
    return std::tuple{json::field("devicePaths", &R::DevicePaths), json::field("level", &R::Level, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidDeleteRequest>() {
    using R = models::RaidDeleteRequest;
    // members has no omitempty, so a request without listed disks still carries [].
    return std::tuple{json::field("members", &R::Members), json::field("mountPath", &R::MountPath, json::omitempty),
                      json::field("path", &R::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidRecoverRequest>() {
    using R = models::RaidRecoverRequest;
    return std::tuple{json::field("checkRaidPartition", &R::CheckRaidPartition, json::omitempty),
                      json::field("memberPath", &R::MemberPath, json::omitempty),
                      json::field("path", &R::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidRemoveRequest>() {
    using R = models::RaidRemoveRequest;
    return std::tuple{json::field("memberPath", &R::MemberPath, json::omitempty),
                      json::field("path", &R::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidDetailRequest>() {
    return std::tuple{json::field("path", &models::RaidDetailRequest::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidListResponseResult>() {
    return std::tuple{json::field("disks", &models::RaidListResponseResult::Disks)};
}
template <>
constexpr auto platform::json::fields<models::RaidListResponse>() {
    // RaidListResponse is only a name for ResultResponse<RaidListResponseResult>. The shared
    // helper supplies the four envelope keys, and result is left out while the envelope's optional
    // is unset.
    return models::resultResponseFields<models::RaidListResponseResult>();
}
template <>
constexpr auto platform::json::fields<models::RaidMemberInfo>() {
    using R = models::RaidMemberInfo;
    return std::tuple{json::field("model", &R::Model, json::omitempty), json::field("name", &R::Name, json::omitempty),
                      json::field("path", &R::Path, json::omitempty),
                      json::field("sizeStr", &R::SizeStr, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidCreateListResponseResult>() {
    return std::tuple{json::field("members", &models::RaidCreateListResponseResult::Members)};
}
template <>
constexpr auto platform::json::fields<models::RaidCreateListResponse>() {
    return models::resultResponseFields<models::RaidCreateListResponseResult>();
}
template <>
constexpr auto platform::json::fields<models::RaidDetailResponseResult>() {
    return std::tuple{json::field("detail", &models::RaidDetailResponseResult::Detail, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::RaidDetailResponse>() {
    return models::resultResponseFields<models::RaidDetailResponseResult>();
}
