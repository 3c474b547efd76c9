// The block devices as one `lsblk` JSON listing reports them, reduced to what the
// disk list needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/json/record.h"

namespace service {

// One device of the listing; keys as lsblk writes them.
struct LsblkNasDisk {
    std::string Name;
    std::string MountPoint;
    std::string UUID;
    bool ReadOnly = false;
    uint64_t Size = 0;
    std::string Type;
    std::string Fstype;
    platform::json::Value Fssize;  // a number in some lsblk versions, decimal text in others
    platform::json::Value Fsused;
    std::string FsusedPercent;
    std::string Vendor;
    std::string Model;
    std::string Serial;
    std::string Path;
    std::string Pttype;
    std::string Tran;
    std::string Label;
    std::vector<LsblkNasDisk> Childs;
};

struct LsblkNasDisks {
    std::vector<LsblkNasDisk> Blockdevices;
};

struct DiskInfoRoot {
    std::string Name;
    std::string DisplayName;  // vendor, model and serial
    std::string Path;
    std::string PType;  // "GPT", "MBR", "LOOP" or empty
    std::string TranName;
    std::string SizeIntStr;
    std::string SizeStr;
    std::string Type;
};

struct DiskInfoChildren {
    std::string Name;
    std::string Mountpoint;
    std::string UUID;
    uint64_t SizeInt = 0;
    std::string FSType;
    uint64_t Fsused = 0;
    std::string Path;
    std::string Label;
};

struct DiskInfo {
    DiskInfoRoot Root;
    std::vector<DiskInfoChildren> Children;
};

// A count that arrives as a JSON number or as decimal text; 0 for anything else.
uint64_t toUint64(const platform::json::Value& v);

// The devices of an lsblk listing, swap devices left out; a listing that does not
// decode is the error.
platform::Result<std::vector<DiskInfo>> parseDiskInfo(std::string_view listing);

// Runs lsblk (10 s at most) and reads its listing.
platform::Result<std::vector<DiskInfo>> getDiskInfo(const platform::Context& ctx);

}  // namespace service

template <>
constexpr auto platform::json::fields<service::LsblkNasDisk>() {
    using R = service::LsblkNasDisk;
    return std::tuple{json::field("name", &R::Name),     json::field("mountpoint", &R::MountPoint),
                      json::field("uuid", &R::UUID),     json::field("ro", &R::ReadOnly),
                      json::field("size", &R::Size),     json::field("type", &R::Type),
                      json::field("fstype", &R::Fstype), json::field("fssize", &R::Fssize),
                      json::field("fsused", &R::Fsused), json::field("fsuse%", &R::FsusedPercent),
                      json::field("vendor", &R::Vendor), json::field("model", &R::Model),
                      json::field("serial", &R::Serial), json::field("path", &R::Path),
                      json::field("pttype", &R::Pttype), json::field("tran", &R::Tran),
                      json::field("label", &R::Label),   json::field("children", &R::Childs)};
}
template <>
constexpr auto platform::json::fields<service::LsblkNasDisks>() {
    return std::tuple{json::field("blockdevices", &service::LsblkNasDisks::Blockdevices)};
}
