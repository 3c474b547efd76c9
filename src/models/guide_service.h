// Records of the guide's package-feed mirror, dynamic DNS and tunnel service pages.
#pragma once

#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// The choice is made by identity alone; Name and Url of the feed are not part of the request.
struct GuideSoftSourceRequest {
    std::string SoftSourceIdentity;
};

// Used both as the single source and as an element of the list, so one field table serves both
// answers.
struct GuideSoftSourceInfo {
    std::string Identity;
    std::string Name;
    std::string Url;
};

// SoftSource is held by value, so there is no null: with no source filled in, the result is
// {"softSource":{}}.
struct GuideSoftSourceResponseResult {
    GuideSoftSourceInfo SoftSource;
};
using GuideSoftSourceResponse = ResultResponse<GuideSoftSourceResponseResult>;

struct GuideSoftSourceListResponseResult {
    std::vector<GuideSoftSourceInfo> SoftSourceList;
};
using GuideSoftSourceListResponse = ResultResponse<GuideSoftSourceListResponseResult>;

// All five values are texts, IpVersion included, and none is checked here; one that was not set is
// an empty text.
struct GuideDdnsRequest {
    std::string Domain;
    std::string IpVersion;
    std::string Password;
    std::string ServiceName;
    std::string UserName;
};

// The three domains are independent, and one that is empty is left out of the answer. With only
// Ipv4Domain = "a.b" the result is {"ipv4Domain":"a.b"}.
struct GuideDdnsResponseResult {
    std::string ZunmeshDomain;
    std::string Ipv4Domain;
    std::string Ipv6Domain;
};
using GuideDdnsResponse = ResultResponse<GuideDdnsResponseResult>;

// Token and address travel in separate requests, so either can be sent without the other.
struct GuideZunmeshRequest {
    std::string Token;
};

struct GuideZunmeshAddressRequest {
    std::string Address;
};

// Answers with the device id and address, but not with the token that GuideZunmeshRequest takes.
struct GuideZunmeshConfigResponseResult {
    std::string DeviceId;
    std::string NetAddr;
};
using GuideZunmeshConfigResponse = ResultResponse<GuideZunmeshConfigResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::GuideSoftSourceRequest>() {
    using R = models::GuideSoftSourceRequest;
    return std::tuple{json::field("softSourceIdentity", &R::SoftSourceIdentity, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideSoftSourceInfo>() {
    using R = models::GuideSoftSourceInfo;
    // An element with empty fields shrinks but stays in the list: with Name = "x" alone it is
    // encoded as {"name":"x"}.
    return std::tuple{json::field("identity", &R::Identity, json::omitempty),
                      json::field("name", &R::Name, json::omitempty), json::field("url", &R::Url, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideSoftSourceResponseResult>() {
    using R = models::GuideSoftSourceResponseResult;
    return std::tuple{json::field("softSource", &R::SoftSource)};
}

// Three layers make up this answer, and each has its own table: the envelope here, the result
// above it and GuideSoftSourceInfo inside.
template <>
constexpr auto platform::json::fields<models::GuideSoftSourceResponse>() {
    return models::resultResponseFields<models::GuideSoftSourceResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideSoftSourceListResponseResult>() {
    using R = models::GuideSoftSourceListResponseResult;
    // The list key has no omitempty and is written even for an empty list.
    return std::tuple{json::field("softSourceList", &R::SoftSourceList)};
}

template <>
constexpr auto platform::json::fields<models::GuideSoftSourceListResponse>() {
    return models::resultResponseFields<models::GuideSoftSourceListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideDdnsRequest>() {
    using R = models::GuideDdnsRequest;
    return std::tuple{json::field("domain", &R::Domain, json::omitempty),
                      json::field("ipVersion", &R::IpVersion, json::omitempty),
                      json::field("password", &R::Password, json::omitempty),
                      json::field("serviceName", &R::ServiceName, json::omitempty),
                      json::field("userName", &R::UserName, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDdnsResponseResult>() {
    using R = models::GuideDdnsResponseResult;
    return std::tuple{json::field("zunmeshDomain", &R::ZunmeshDomain, json::omitempty),
                      json::field("ipv4Domain", &R::Ipv4Domain, json::omitempty),
                      json::field("ipv6Domain", &R::Ipv6Domain, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDdnsResponse>() {
    return models::resultResponseFields<models::GuideDdnsResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideZunmeshRequest>() {
    using R = models::GuideZunmeshRequest;
    return std::tuple{json::field("token", &R::Token, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideZunmeshAddressRequest>() {
    using R = models::GuideZunmeshAddressRequest;
    return std::tuple{json::field("address", &R::Address, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideZunmeshConfigResponseResult>() {
    using R = models::GuideZunmeshConfigResponseResult;
    // Either key can be missing, so a client must not expect both; with neither set the result is
    // {}.
    return std::tuple{json::field("deviceId", &R::DeviceId, json::omitempty),
                      json::field("netAddr", &R::NetAddr, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideZunmeshConfigResponse>() {
    return models::resultResponseFields<models::GuideZunmeshConfigResponseResult>();
}
