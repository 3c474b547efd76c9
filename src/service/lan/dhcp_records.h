// Records of the DHCP side of LAN control: tags, static leases, the LAN's DHCP
// switch and gateway, the floating gateway and the global settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace service {

// One DHCP tag: a `tag` section of dhcp, or one the system derives from the LAN.
struct LANCtrlDhcpTagInfo {
    // Set by autoTag and left false by userTag; UpdateAutoCreatedTags skips every tag without it.
    bool AutoCreated = false;
    std::vector<std::string> DhcpOption;  // "N,VALUE", sorted
    // For a user tag with several such options, the last in sorted order whose value parses as an
    // address wins; empty when none does.
    std::string Gateway;                  // the address of the "3," option
    std::string LanName;                  // carries nothing
    std::string TagName;                  // the section's name
    // System tags carry a fixed title: "default", "myself", "parent", "drifthost" or "bypass". A
    // user tag carries its stored tag_title, or nothing when it has none.
    std::string TagTitle;
};

// One shape carries all three actions, told apart by Action alone; the record itself checks none
// of its values.
struct LANCtrlDhcpTagConfigRequest {
    std::string Action;  // "add", "modify" or "delete"
    std::vector<std::string> DhcpOption;
    std::string TagName;
    std::string TagTitle;
};

// The plain bool cannot tell a missing key from an explicit false.
struct LANCtrlDhcpGatewayConfigRequest {
    bool DhcpEnabled = false;
    std::string DhcpGateway;
};

// One static lease (a `host` section of dhcp); also the lease request.
struct LANStaticAssigned {
    // When empty, its key is left out of the JSON, as for the other text fields here.
    std::string Action;
    std::string AssignedIP;
    std::string AssignedMac;
    bool BindIP = false;      // the lease fixes the address
    std::string DhcpGateway;  // the tag's gateway; unused in a request
    std::string Hostname;
    std::string TagName;
    std::string TagTitle;
};

// Serves both as the answer of GetGlobalConfigs and as the body EnableFloatGateway decodes.
// Installed is only reported: the write ignores it. CheckUrl and CheckUrlTimeout belong to the
// "main" role; the read fills them for that role alone, and the write stores them for no other.
struct LANCtrlFloatGatewayModule {
    // Unlike SetIP, this may be an IPv6 address when written.
    std::string CheckIP;
    std::string CheckUrl;
    // Reads 0 when the stored text is missing or no decimal number.
    int64_t CheckUrlTimeout = 0;
    bool Enabled = false;
    bool Installed = false;
    std::string Role;  // "main" or "fallback"
    std::string SetIP;
};

// The global speed-limit switch, read and written.
struct LANCtrlSpeedLimitModule {
    // Stored as decimal text. A missing or non-numeric value reads 0, and a 0 is then left out of
    // the JSON.
    int64_t DownloadSpeed = 0;
    bool Enabled = false;
    bool Installed = false;
    int64_t UploadSpeed = 0;
};

// One gateway choice. Either field may be empty: "myself" comes without an address, and the pool's
// own gateway comes without a title.
struct LANDhcpGatewaySel {
    std::string Gateway;
    std::string Title;
};

struct LANDhcpGlobalConfig {
    bool DhcpEnabled = false;
    // Empty when the pool's options name no gateway other than the router itself.
    std::string DhcpGateway;
    // Holds one or two entries when gatewaySels fills it.
    std::vector<LANDhcpGatewaySel> GatewaySels;
};

// An optional member without a value drops its whole object from the JSON, which differs from an
// object full of defaults. GetGlobalConfigs fills all three.
struct LANCtrlGlobalConfig {
    std::optional<LANDhcpGlobalConfig> DhcpGlobal;
    std::vector<LANCtrlDhcpTagInfo> DhcpTags;
    std::optional<LANCtrlFloatGatewayModule> FloatGateway;
    std::optional<LANCtrlSpeedLimitModule> SpeedLimit;
};

using LANCtrlGlobalConfigResponse = models::ResultResponse<LANCtrlGlobalConfig>;

// The envelope with a list result that is always written: [] when it is empty.
template <class T>
struct LanListResponse {
    std::string Error;
    std::vector<T> Result;
    std::string Scope;
    // A 0 is omitted, so a reader of the JSON has to take a missing "success" as 0.
    int64_t Success = 0;
};

using LANCtrlStaticAssignedResponse = LanListResponse<LANStaticAssigned>;

// Shared field table for every LanListResponse<T>. Each response type still needs its own `fields`
// specialization that forwards here, as the static-lease one does at the end.
template <class T>
constexpr auto lanListResponseFields() {
    using R = LanListResponse<T>;
    namespace json = platform::json;
    // "result" goes without omitempty, and that is what keeps an empty list in the output as [].
    return std::tuple{json::field("error", &R::Error, json::omitempty), json::field("result", &R::Result),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty)};
}

}  // namespace service

// These specializations must be declared before any use that would instantiate the general
// template for the same type; next to the records, they are seen by every file that includes them.
template <>
constexpr auto platform::json::fields<service::LANCtrlDhcpTagInfo>() {
    using R = service::LANCtrlDhcpTagInfo;
    // "dhcpOption" is written even when empty, while a false "autoCreated" disappears: a tag
    // without that key is not a system-made one.
    return std::tuple{json::field("autoCreated", &R::AutoCreated, json::omitempty),
                      json::field("dhcpOption", &R::DhcpOption),
                      json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("lanName", &R::LanName, json::omitempty),
                      json::field("tagName", &R::TagName, json::omitempty),
                      json::field("tagTitle", &R::TagTitle, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlDhcpTagConfigRequest>() {
    using R = service::LANCtrlDhcpTagConfigRequest;
    return std::tuple{json::field("action", &R::Action, json::omitempty), json::field("dhcpOption", &R::DhcpOption),
                      json::field("tagName", &R::TagName, json::omitempty),
                      json::field("tagTitle", &R::TagTitle, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlDhcpGatewayConfigRequest>() {
    using R = service::LANCtrlDhcpGatewayConfigRequest;
    return std::tuple{json::field("dhcpEnabled", &R::DhcpEnabled, json::omitempty),
                      json::field("dhcpGateway", &R::DhcpGateway, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANStaticAssigned>() {
    using R = service::LANStaticAssigned;
    // A lease that does not fix its address has no "bindIP" key at all, rather than a false one.
    return std::tuple{json::field("action", &R::Action, json::omitempty),
                      json::field("assignedIP", &R::AssignedIP, json::omitempty),
                      json::field("assignedMac", &R::AssignedMac, json::omitempty),
                      json::field("bindIP", &R::BindIP, json::omitempty),
                      json::field("dhcpGateway", &R::DhcpGateway, json::omitempty),
                      json::field("hostname", &R::Hostname, json::omitempty),
                      json::field("tagName", &R::TagName, json::omitempty),
                      json::field("tagTitle", &R::TagTitle, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlFloatGatewayModule>() {
    using R = service::LANCtrlFloatGatewayModule;
    // With omitempty on each field, a switched-off service shows no "enabled" key, and a
    // "fallback" one shows neither "checkUrl" nor "checkUrlTimeout".
    return std::tuple{json::field("checkIP", &R::CheckIP, json::omitempty),
                      json::field("checkUrl", &R::CheckUrl, json::omitempty),
                      json::field("checkUrlTimeout", &R::CheckUrlTimeout, json::omitempty),
                      json::field("enabled", &R::Enabled, json::omitempty),
                      json::field("installed", &R::Installed, json::omitempty),
                      json::field("role", &R::Role, json::omitempty),
                      json::field("setIP", &R::SetIP, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlSpeedLimitModule>() {
    using R = service::LANCtrlSpeedLimitModule;
    return std::tuple{json::field("downloadSpeed", &R::DownloadSpeed, json::omitempty),
                      json::field("enabled", &R::Enabled, json::omitempty),
                      json::field("installed", &R::Installed, json::omitempty),
                      json::field("uploadSpeed", &R::UploadSpeed, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANDhcpGatewaySel>() {
    using R = service::LANDhcpGatewaySel;
    return std::tuple{json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("title", &R::Title, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANDhcpGlobalConfig>() {
    using R = service::LANDhcpGlobalConfig;
    // The choices are written even when the list is empty; the switch and the gateway are dropped
    // when false or empty.
    return std::tuple{json::field("dhcpEnabled", &R::DhcpEnabled, json::omitempty),
                      json::field("dhcpGateway", &R::DhcpGateway, json::omitempty),
                      json::field("gatewaySels", &R::GatewaySels)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlGlobalConfig>() {
    using R = service::LANCtrlGlobalConfig;
    // Here an empty tag list loses its key, unlike the lists inside the nested records.
    return std::tuple{json::field("dhcpGlobal", &R::DhcpGlobal, json::omitempty),
                      json::field("dhcpTags", &R::DhcpTags, json::omitempty),
                      json::field("floatGateway", &R::FloatGateway, json::omitempty),
                      json::field("speedLimit", &R::SpeedLimit, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<service::LANCtrlGlobalConfigResponse>() {
    // Reuses the common envelope's table, so a change to that envelope reaches this response too.
    return models::resultResponseFields<service::LANCtrlGlobalConfig>();
}

template <>
constexpr auto platform::json::fields<service::LANCtrlStaticAssignedResponse>() {
    return service::lanListResponseFields<service::LANStaticAssigned>();
}
