// Disks and partitions as the web pages, the setup guide and the front panel see them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"

namespace models {

// One partition, or a free area of a disk.
struct PartitionInfo {
    // This is not purely a file system type: the three marker texts share the field, so compare
    // with them before using it as a type name.
    std::string Filesystem;  // the type, or "unknown", "No FileSystem", "Free Space"
    bool IsDockerRoot = false;
    bool IsRaidOn = false;
    bool IsReadOnly = false;
    bool IsSystemRoot = false;
    std::string MountPoint;  // "Raid Member: md0 " for an unmounted array member
    std::string Name;
    // It stays 0 when no partition table supplied a number, and omitempty then drops the key, so 0
    // never reaches a reader as a partition number.
    uint64_t Number = 0;  // from the partition table only
    std::string Path;
    uint64_t SecEnd = 0;
    uint64_t SecStart = 0;
    // As text the count keeps all its digits. A JavaScript number is exact only up to
    // 9007199254740992 (2 to the power 53).
    std::string SizeInt;  // bytes, decimal
    // Scaled by 1024, not 1000: 1536 bytes is 1.5 KiB. Scaling rounds, so use SizeInt when exact
    // bytes matter.
    std::string Total;    // bytes as a power-of-1024 text
    uint32_t Usage = 0;   // percent
    std::string Used;
    std::string UUID;
};

// One disk or RAID array. The RAID-only fields stay empty for a plain disk.
struct NasDiskInfo {
    std::string Active;
    // There are three states: nullopt is written as null, an engaged empty vector as an empty
    // list, and otherwise the partitions follow. Check for a value before going through it.
    std::optional<std::vector<PartitionInfo>> Childrens;  // null when there is no list
    bool IsDockerRoot = false;
    bool IsExternalDisk = false;
    bool IsSystemRoot = false;
    std::string Level;
    // A plain disk leaves this at nullopt, which is different from an array whose member list is
    // empty.
    std::optional<std::vector<std::string>> Members;
    std::string Name;
    std::string PartLabelType;  // "GPT", "MBR", "LOOP", ...
    std::string Path;
    std::string RebuildStatus;
    std::string Size;
    std::string SizeInt;
    bool SmartWarning = false;
    std::string Status;
    std::string Total;
    std::string TranName;
    uint32_t Usage = 0;
    std::string Used;
    std::string UsedInt;
    std::string VenderModel;
};

// The list is a plain vector, so having no disks gives an empty list and not null, unlike
// Childrens inside each entry.
struct NasDiskStatusResponseResult {
    std::vector<NasDiskInfo> Disks;
};
using NasDiskStatusResponse = ResultResponse<NasDiskStatusResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::PartitionInfo>() {
    using R = models::PartitionInfo;
    // Every key has omitempty, so a partition sends only what is set. A missing isReadOnly means
    // false and a missing usage means 0; a reader cannot tell 0 percent used from a usage that was
    // not filled in.
    return std::tuple{json::field("filesystem", &R::Filesystem, json::omitempty),
                      json::field("isDockerRoot", &R::IsDockerRoot, json::omitempty),
                      json::field("isRaidOn", &R::IsRaidOn, json::omitempty),
                      json::field("isReadOnly", &R::IsReadOnly, json::omitempty),
                      json::field("isSystemRoot", &R::IsSystemRoot, json::omitempty),
                      json::field("mountPoint", &R::MountPoint, json::omitempty),
                      json::field("name", &R::Name, json::omitempty),
                      json::field("number", &R::Number, json::omitempty),
                      json::field("path", &R::Path, json::omitempty),
                      json::field("secEnd", &R::SecEnd, json::omitempty),
                      json::field("secStart", &R::SecStart, json::omitempty),
                      json::field("sizeInt", &R::SizeInt, json::omitempty),
                      json::field("total", &R::Total, json::omitempty),
                      json::field("usage", &R::Usage, json::omitempty),
                      json::field("used", &R::Used, json::omitempty),
                      json::field("uuid", &R::UUID, json::omitempty)};
}

// The entries of childrens are PartitionInfo records, written through the table above, so a change
// there also alters the disk answers.
template <>
constexpr auto platform::json::fields<models::NasDiskInfo>() {
    using R = models::NasDiskInfo;
    // Only childrens and members lack omitempty, so both keys are present on every disk, as null
    // when nothing is held. The spellings childrens and venderModel are part of the wire format;
    // correcting them here would break whoever reads those keys.
    return std::tuple{json::field("active", &R::Active, json::omitempty),
                      json::field("childrens", &R::Childrens),
                      json::field("isDockerRoot", &R::IsDockerRoot, json::omitempty),
                      json::field("isExternalDisk", &R::IsExternalDisk, json::omitempty),
                      json::field("isSystemRoot", &R::IsSystemRoot, json::omitempty),
                      json::field("level", &R::Level, json::omitempty),
                      json::field("members", &R::Members),
                      json::field("name", &R::Name, json::omitempty),
                      json::field("partLabelType", &R::PartLabelType, json::omitempty),
                      json::field("path", &R::Path, json::omitempty),
                      json::field("rebuildStatus", &R::RebuildStatus, json::omitempty),
                      json::field("size", &R::Size, json::omitempty),
                      json::field("sizeInt", &R::SizeInt, json::omitempty),
                      json::field("smartWarning", &R::SmartWarning, json::omitempty),
                      json::field("status", &R::Status, json::omitempty),
                      json::field("total", &R::Total, json::omitempty),
                      json::field("tranName", &R::TranName, json::omitempty),
                      json::field("usage", &R::Usage, json::omitempty),
                      json::field("used", &R::Used, json::omitempty),
                      json::field("usedInt", &R::UsedInt, json::omitempty),
                      json::field("venderModel", &R::VenderModel, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasDiskStatusResponseResult>() {
    // Without omitempty the disks key stays even when the list is empty, so a reader can loop over
    // it without checking that it exists.
    return std::tuple{json::field("disks", &models::NasDiskStatusResponseResult::Disks)};
}
// NasDiskStatusResponse is an alias of a ResultResponse instance, so this specialises that
// instance. The shared envelope helper takes the payload type as its argument, not the response
// type.
template <>
constexpr auto platform::json::fields<models::NasDiskStatusResponse>() {
    return models::resultResponseFields<models::NasDiskStatusResponseResult>();
}
