// Records of the setup guide's network set-up: LAN address and DHCP pool, WAN
// client mode, PPPoE, DNS mode, gateway-router mode and the first-run state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// The fields the request of the LAN change and the result of the LAN read share; each keeps
// its own name, which decoding errors show.
struct GuideLanSetting {
    // The pool bounds are texts; this record neither parses them nor checks that the start comes
    // before the end.
    std::string DhcpEnd;
    std::string DhcpStart;
    bool EnableDhcp = false;
    std::string LanIp;
    std::string NetMask;
};
// Derived without new members, so the two share their fields but stay distinct types, each with
// its own specialization of fields. With aliases the second specialization would be a
// redefinition.
struct GuideLanSettingRequest : GuideLanSetting {};
struct GuideLanSettingResponseResult : GuideLanSetting {};
using GuideLanSettingResponse = ResultResponse<GuideLanSettingResponseResult>;

struct GuideClientModeRequest {
    std::string DnsProto;  // "auto" or "manual"
    bool EnableLanDhcp = false;
    std::string Gateway;
    // A plain list with omitempty: an empty list is not encoded, so it can't be told from a
    // missing one. The response record below uses an optional for the same key.
    std::vector<std::string> ManualDnsIp;
    std::string StaticIp;
    std::string SubnetMask;
    std::string WanProto;  // "static" or "dhcp"
};

// Has the request's fields except EnableLanDhcp, so the LAN DHCP choice can't be read back from
// this result.
struct GuideClientModeResponseResult {
    std::string DnsProto;
    std::string Gateway;
    std::optional<std::vector<std::string>> ManualDnsIp;  // always written, null when absent
    std::string StaticIp;
    std::string SubnetMask;
    std::string WanProto;
};
using GuideClientModeResponse = ResultResponse<GuideClientModeResponseResult>;

struct GuideDNSConfigRequest {
    std::string DnsProto;
    std::string InterfaceName;  // not used: the interface of the default route is worked on
    std::vector<std::string> ManualDnsIp;
};

struct GuideDNSConfigResponseResult {
    std::string DnsProto;
    std::string InterfaceName;
    // Three states can be held here: null, an empty list and a filled one; the request's plain
    // list can hold only the last two.
    std::optional<std::vector<std::string>> ManualDnsIp;  // always written, null when absent
};
using GuideDNSConfigResponse = ResultResponse<GuideDNSConfigResponseResult>;

// EnableLanDhcp starts false, and false is not written on encoding, so only a wish to turn it on
// is visible in the JSON.
struct GuidePppoeRequest {
    std::string Account;
    bool EnableLanDhcp = false;
    std::string Password;
};

// Both texts vanish when empty: with no account and no password the record encodes as {}.
struct GuidePppoeStatusResponseResult {
    std::string Account;
    std::string Password;
};
using GuidePppoeStatusResponse = ResultResponse<GuidePppoeStatusResponseResult>;

// Also what the gateway-router sub-commands fill from their flags and print.
struct GuideGatewayRouterRequest {
    // The three switches start false, which lets a caller set only the flags it was given and
    // leave the rest off.
    bool Dhcp6c = false;
    bool EnableDhcp = false;
    bool EnableNat = false;
    std::string Gateway;
    std::string StaticDnsIp;
    std::string StaticLanIp;
    std::string SubnetMask;
};

// Nothing in the record ties Wifi to Need; whoever fills it has to keep the pair consistent.
struct GuideNeedSetupInfo {
    bool Need = false;
    bool Wifi = false;
};

// The bare envelope's fields, then the result, which is always written ({} when nothing is needed).
struct GuideNeedSetupResponse {
    // Spelled out instead of using ResultResponse, with Result held by value: it therefore has no
    // null state and can be written as {}.
    std::string Error;
    std::string Scope;
    int64_t Success = 0;
    GuideNeedSetupInfo Result;
};

// The field table of the two LAN setting records.
template <class R>
constexpr auto guideLanSettingFields() {
    namespace json = platform::json;
    // The members are declared in the base, so &R::DhcpEnd is a pointer to a member of
    // GuideLanSetting, not of R. It still works on an R object, because a derived object converts
    // to its base.
    return std::tuple{
        json::field("dhcpEnd", &R::DhcpEnd, json::omitempty), json::field("dhcpStart", &R::DhcpStart, json::omitempty),
        json::field("enableDhcp", &R::EnableDhcp, json::omitempty), json::field("lanIp", &R::LanIp, json::omitempty),
        json::field("netMask", &R::NetMask, json::omitempty)};
}
}  // namespace models

// Both records take the same table, so a key changed in guideLanSettingFields changes for the
// request and the result of the LAN setting at once.
template <>
constexpr auto platform::json::fields<models::GuideLanSettingRequest>() {
    return models::guideLanSettingFields<models::GuideLanSettingRequest>();
}

template <>
constexpr auto platform::json::fields<models::GuideLanSettingResponseResult>() {
    return models::guideLanSettingFields<models::GuideLanSettingResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideLanSettingResponse>() {
    return models::resultResponseFields<models::GuideLanSettingResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideClientModeRequest>() {
    using R = models::GuideClientModeRequest;
    // Any key can be missing from the output: with only WanProto = "dhcp" set, the request encodes
    // as {"wanProto":"dhcp"}.
    return std::tuple{json::field("dnsProto", &R::DnsProto, json::omitempty),
                      json::field("enableLanDhcp", &R::EnableLanDhcp, json::omitempty),
                      json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("manualDnsIp", &R::ManualDnsIp, json::omitempty),
                      json::field("staticIp", &R::StaticIp, json::omitempty),
                      json::field("subnetMask", &R::SubnetMask, json::omitempty),
                      json::field("wanProto", &R::WanProto, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideClientModeResponseResult>() {
    using R = models::GuideClientModeResponseResult;
    // manualDnsIp is the one key without omitempty; adding it would make a null list disappear
    // from the answer. A record with nothing set gives {"manualDnsIp":null}.
    return std::tuple{json::field("dnsProto", &R::DnsProto, json::omitempty),
                      json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("manualDnsIp", &R::ManualDnsIp),
                      json::field("staticIp", &R::StaticIp, json::omitempty),
                      json::field("subnetMask", &R::SubnetMask, json::omitempty),
                      json::field("wanProto", &R::WanProto, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideClientModeResponse>() {
    return models::resultResponseFields<models::GuideClientModeResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideDNSConfigRequest>() {
    using R = models::GuideDNSConfigRequest;
    return std::tuple{json::field("dnsProto", &R::DnsProto, json::omitempty),
                      json::field("interfaceName", &R::InterfaceName, json::omitempty),
                      json::field("manualDnsIp", &R::ManualDnsIp, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDNSConfigResponseResult>() {
    using R = models::GuideDNSConfigResponseResult;
    // As in the client mode result, manualDnsIp must stay without omitempty to be written as null.
    return std::tuple{json::field("dnsProto", &R::DnsProto, json::omitempty),
                      json::field("interfaceName", &R::InterfaceName, json::omitempty),
                      json::field("manualDnsIp", &R::ManualDnsIp)};
}

template <>
constexpr auto platform::json::fields<models::GuideDNSConfigResponse>() {
    return models::resultResponseFields<models::GuideDNSConfigResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuidePppoeRequest>() {
    using R = models::GuidePppoeRequest;
    return std::tuple{json::field("account", &R::Account, json::omitempty),
                      json::field("enableLanDhcp", &R::EnableLanDhcp, json::omitempty),
                      json::field("password", &R::Password, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuidePppoeStatusResponseResult>() {
    using R = models::GuidePppoeStatusResponseResult;
    return std::tuple{json::field("account", &R::Account, json::omitempty),
                      json::field("password", &R::Password, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuidePppoeStatusResponse>() {
    return models::resultResponseFields<models::GuidePppoeStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideGatewayRouterRequest>() {
    using R = models::GuideGatewayRouterRequest;
    return std::tuple{json::field("dhcp6c", &R::Dhcp6c, json::omitempty),
                      json::field("enableDhcp", &R::EnableDhcp, json::omitempty),
                      json::field("enableNat", &R::EnableNat, json::omitempty),
                      json::field("gateway", &R::Gateway, json::omitempty),
                      json::field("staticDnsIp", &R::StaticDnsIp, json::omitempty),
                      json::field("staticLanIp", &R::StaticLanIp, json::omitempty),
                      json::field("subnetMask", &R::SubnetMask, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideNeedSetupInfo>() {
    using R = models::GuideNeedSetupInfo;
    // A false flag is not written, so a client must read a missing need or wifi as false.
    return std::tuple{json::field("need", &R::Need, json::omitempty), json::field("wifi", &R::Wifi, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideNeedSetupResponse>() {
    using R = models::GuideNeedSetupResponse;
    // result has no omitempty, unlike the three keys before it. With no error, no scope, Success =
    // 0 and both flags false the whole answer is {"result":{}}; with Need = true it is
    // {"result":{"need":true}}.
    return std::tuple{json::field("error", &R::Error, json::omitempty),
                      json::field("scope", &R::Scope, json::omitempty),
                      json::field("success", &R::Success, json::omitempty), json::field("result", &R::Result)};
}
