// Records of the front-panel display routes on the unix socket: one per display type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace models {

// One disk as the display shows it; the byte counts as texts, raw and for people.
struct SimpleDiskInfo {
    // Name and the four byte-count texts have no null state: an unknown value can only be an empty
    // string, and the JSON still carries its key.
    std::string Name;
    std::string PhyCandidate;  // the naming script's mount-point name, ST7789 only
    std::string Used;
    std::string Total;
    // Despite the suffix, UsedInt and TotalInt are strings like Used and Total. UsedPercent is the
    // only numeric size figure, so code that calculates with the others has to parse them first.
    std::string UsedInt;
    std::string TotalInt;
    bool IsRoot = false;
    int64_t UsedPercent = 0;
};

// The scalars have initialisers, so a record filled only in part holds false and 0 instead of
// indeterminate values. A bool or integer added here needs one too.
struct LcdSimpleResponse {
    bool DockerOk = false;
    bool MelkoryOk = false;
    bool DomesticLink = false;
    bool ForeignLink = false;
    int64_t Cpu = 0;
    int64_t Memory = 0;
    int64_t Temp1 = 0;
    int64_t Devices = 0;
    std::string NetErr;
    std::string Upload;
    std::string Download;
    std::string Ipv4;
    std::string Ipv6;
    std::string PublicIpv4;
    // The optional keeps "no list" (nullopt) apart from a list with no entries, which a plain
    // vector could not do.
    std::optional<std::vector<std::string>> DnsList;
    int64_t Uptime = 0;
    std::string UptimeHuman;
    std::vector<SimpleDiskInfo> Disks;
};

// It shares SimpleDiskInfo and many member names with LcdSimpleResponse, but the two have separate
// field tables. A member added to one display's answer does not show up in the other's.
struct LcdSt7789Response {
    bool DockerOk = false;
    bool MelkoryOk = false;
    std::string Time;
    std::string Date;
    std::string Upload;
    std::string Download;
    std::string NetErr;
    int64_t Cpu = 0;
    int64_t Memory = 0;
    // Both temperatures are whole degrees: 40 here corresponds to 104 in Temp2, while a value such
    // as 98.6 would lose its fraction.
    int64_t Temp1 = 0;  // Celsius
    int64_t Temp2 = 0;  // Fahrenheit
    std::string Ip;
    std::vector<SimpleDiskInfo> Disks;
};

}  // namespace models

// The table ties each JSON key to a member pointer, so renaming a member leaves the key unchanged.
// The return type is deduced, so this definition must be visible before any code that calls it.
template <>
constexpr auto platform::json::fields<models::SimpleDiskInfo>() {
    using R = models::SimpleDiskInfo;
    // Only phyCandidate has omitempty, because it is filled for one display type only. A disk at 0
    // percent or one that is not the root still sends usedPercent and isRoot.
    return std::tuple{
        json::field("name", &R::Name),       json::field("phyCandidate", &R::PhyCandidate, json::omitempty),
        json::field("used", &R::Used),       json::field("total", &R::Total),
        json::field("usedInt", &R::UsedInt), json::field("totalInt", &R::TotalInt),
        json::field("isRoot", &R::IsRoot),   json::field("usedPercent", &R::UsedPercent)};
}

template <>
constexpr auto platform::json::fields<models::LcdSimpleResponse>() {
    using R = models::LcdSimpleResponse;
    // The four readings cpu, memory, temp1 and devices lack omitempty, so a reading of 0 is still
    // sent. For the flags and texts around them, a missing key means false or empty.
    return std::tuple{json::field("dockerOk", &R::DockerOk, json::omitempty),
                      json::field("melkoryOk", &R::MelkoryOk, json::omitempty),
                      json::field("domesticLink", &R::DomesticLink, json::omitempty),
                      json::field("foreignLink", &R::ForeignLink, json::omitempty),
                      json::field("cpu", &R::Cpu),
                      json::field("memory", &R::Memory),
                      json::field("temp1", &R::Temp1),
                      json::field("devices", &R::Devices),
                      json::field("netErr", &R::NetErr, json::omitempty),
                      json::field("upload", &R::Upload, json::omitempty),
                      json::field("download", &R::Download, json::omitempty),
                      json::field("ipv4", &R::Ipv4, json::omitempty),
                      json::field("ipv6", &R::Ipv6, json::omitempty),
                      json::field("publicIpv4", &R::PublicIpv4, json::omitempty),
                      json::field("dnsList", &R::DnsList, json::omitempty),
                      json::field("uptime", &R::Uptime, json::omitempty),
                      json::field("uptimeHuman", &R::UptimeHuman, json::omitempty),
                      json::field("disks", &R::Disks, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::LcdSt7789Response>() {
    using R = models::LcdSt7789Response;
    // Unlike the simple display's table, this one sends dockerOk and melkoryOk even when false.
    // Only netErr and disks may be missing, so a reader has to allow for those two alone.
    return std::tuple{json::field("dockerOk", &R::DockerOk),
                      json::field("melkoryOk", &R::MelkoryOk),
                      json::field("time", &R::Time),
                      json::field("date", &R::Date),
                      json::field("upload", &R::Upload),
                      json::field("download", &R::Download),
                      json::field("netErr", &R::NetErr, json::omitempty),
                      json::field("cpu", &R::Cpu),
                      json::field("memory", &R::Memory),
                      json::field("temp1", &R::Temp1),
                      json::field("temp2", &R::Temp2),
                      json::field("ip", &R::Ip),
                      json::field("disks", &R::Disks, json::omitempty)};
}
