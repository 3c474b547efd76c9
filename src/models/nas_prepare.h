// Requests and replies of disk preparation, mounting and the sandbox mode.
#pragma once

#include <string>

#include "models/nas_disk.h"
#include "models/result_response.h"

namespace models {

// Name and Path describe the same device in two forms, such as sda and /dev/sda, and nothing in
// this record checks that they agree.
struct NasDiskInitDiskRequest {
    std::string Name;  // kernel name: sda, md0
    std::string Path;  // its device path
};
using NasDiskInitDiskResponse = ResultResponse<NasDiskInfo>;

struct NasDiskMountPointRequest {
    std::string Path;
};
// The result is a single text; the record has no separate flag for a missing mount point, so an
// empty string is its only way to show one.
struct NasDiskMountPointResponseResult {
    std::string Mountpoint;
};
using NasDiskMountPointResponse = ResultResponse<NasDiskMountPointResponseResult>;

struct NasDiskPartitionFormatRequest {
    std::string Path;
};
using NasDiskPartitionFormatResponse = ResultResponse<PartitionInfo>;

// The reply to this request is a whole PartitionInfo, the same type that formatting returns, so
// both operations give the page a partition entry in one shape.
struct NasDiskPartitionMountRequest {
    std::string MountPoint;
    std::string Path;
    std::string UUID;
};
using NasDiskPartitionMountResponse = ResultResponse<PartitionInfo>;

struct NasSandboxRequest {
    std::string Path;
};
struct NasSandboxStatusResponseResult {
    // The state is a bare text and not an enum, so the compiler will not catch a misspelt value;
    // readers have to compare with these exact words.
    std::string Status;  // "unsupport", "running", "stopped"
};
using NasSandboxStatusResponse = ResultResponse<NasSandboxStatusResponseResult>;

// The same {"disks":[...]} as the disk status.
using NasSandboxDisksResponseResult = NasDiskStatusResponseResult;
using NasSandboxDisksResponse = NasDiskStatusResponse;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::NasDiskInitDiskRequest>() {
    using R = models::NasDiskInitDiskRequest;
    return std::tuple{json::field("name", &R::Name, json::omitempty), json::field("path", &R::Path, json::omitempty)};
}
// The payload is one NasDiskInfo, not a list, so the result has the shape of a single entry of the
// disk status.
template <>
constexpr auto platform::json::fields<models::NasDiskInitDiskResponse>() {
    return models::resultResponseFields<models::NasDiskInfo>();
}
template <>
constexpr auto platform::json::fields<models::NasDiskMountPointRequest>() {
    return std::tuple{json::field("path", &models::NasDiskMountPointRequest::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::NasDiskMountPointResponseResult>() {
    // The key is all lower case here, while the mount request and PartitionInfo use mountPoint.
    // JSON keys are case-sensitive, so the two spellings are not interchangeable.
    return std::tuple{json::field("mountpoint", &models::NasDiskMountPointResponseResult::Mountpoint, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::NasDiskMountPointResponse>() {
    return models::resultResponseFields<models::NasDiskMountPointResponseResult>();
}
template <>
constexpr auto platform::json::fields<models::NasDiskPartitionFormatRequest>() {
    return std::tuple{json::field("path", &models::NasDiskPartitionFormatRequest::Path, json::omitempty)};
}
// This also serves NasDiskPartitionMountResponse: both aliases name ResultResponse<PartitionInfo>,
// which is one type. A second specialisation for the mount reply would be a redefinition and would
// not compile. If one reply gets its own payload type, it needs its own table.
template <>
constexpr auto platform::json::fields<models::NasDiskPartitionFormatResponse>() {
    return models::resultResponseFields<models::PartitionInfo>();
}
template <>
constexpr auto platform::json::fields<models::NasDiskPartitionMountRequest>() {
    using R = models::NasDiskPartitionMountRequest;
    // The member UUID is written as uuid, the same key PartitionInfo uses, so a value from a
    // partition entry can be sent back under its own name.
    return std::tuple{json::field("mountPoint", &R::MountPoint, json::omitempty),
                      json::field("path", &R::Path, json::omitempty), json::field("uuid", &R::UUID, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::NasSandboxRequest>() {
    return std::tuple{json::field("path", &models::NasSandboxRequest::Path, json::omitempty)};
}
template <>
constexpr auto platform::json::fields<models::NasSandboxStatusResponseResult>() {
    return std::tuple{json::field("status", &models::NasSandboxStatusResponseResult::Status, json::omitempty)};
}
// The sandbox disk list has no table next to this one, because its types are aliases of the disk
// status types and use the tables defined with those.
template <>
constexpr auto platform::json::fields<models::NasSandboxStatusResponse>() {
    return models::resultResponseFields<models::NasSandboxStatusResponseResult>();
}
