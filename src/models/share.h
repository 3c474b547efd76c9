// Records of the share manager: share users, shares with per-user access and their
// protocols, the WebDAV port and the global Samba options.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Serves as a listing entry and as the base of the create request, so a member added here reaches
// both, once it is also in shareUserFields.
struct ShareUserInfo {
    std::string Password;  // answered to the page as stored
    std::string UserName;
};

// Creating a user and changing a user's password.
struct ShareUserCreateRequest : ShareUserInfo {};

// Not derived from ShareUserInfo, so a delete has no password member.
struct ShareUserDeleteRequest {
    std::string UserName;
};

// Two independent flags for one user of one share. A false flag is not written: an entry with only
// Rw set goes out as {"rw":true,"userName":"..."}, and one with neither set as the name alone.
struct ShareServiceUserPermission {
    bool Ro = false;
    bool Rw = false;
    std::string UserName;
};

// Shared by the listing and the create request in the same way as ShareUserInfo; a false Samba or
// Webdav is omitted.
struct ShareServiceInfo {
    std::string Name;
    std::string Path;
    bool Samba = false;
    // An access list without users is [] and not a missing key, so a reader can loop over it
    // without a check.
    std::vector<ShareServiceUserPermission> Users;  // always written
    bool Webdav = false;
};

// Creating a share and changing one.
struct ShareServiceCreateRequest : ShareServiceInfo {};

// The name is all that identifies the share here.
struct ShareServicDeleteRequest {
    std::string Name;
};

// Used directly as the result of ShareProtocolWebdavResponse, with no wrapper in between. A port
// of 0 is omitted, so 0 and not set look the same.
struct ShareProtocolWebdavConfig {
    int64_t Port = 0;
};

// Also a result in itself. With all defaults every key is omitted, so a reader has to take a
// missing flag as false and a missing text as empty.
struct ShareProtocolSambaConfig {
    bool AllowLegacy = false;
    std::string Description;
    bool DisableNetbios = false;
    bool EnableMacosCompatible = false;
    std::string Workgroup;
};

// An object around the list, so a set result without users is {"users":[]}.
struct ShareUserListResponseResult {
    std::vector<ShareUserInfo> Users;  // always written
};
using ShareUserListResponse = ResultResponse<ShareUserListResponseResult>;

struct ShareServiceListResponseResult {
    std::vector<ShareServiceInfo> Services;  // always written
};
using ShareServiceListResponse = ResultResponse<ShareServiceListResponseResult>;

using ShareProtocolWebdavResponse = ResultResponse<ShareProtocolWebdavConfig>;
using ShareProtocolSambaResponse = ResultResponse<ShareProtocolSambaConfig>;

// The user's field table, shared by the listing and the requests.
template <class R>
constexpr auto shareUserFields() {
    namespace json = platform::json;
    // A template over R because specialisations are not inherited: the base and the derived
    // request each need their own fields entry, and both call this one table. The namespace alias
    // above is needed as the function lives outside platform.
    return std::tuple{json::field("password", &R::Password, json::omitempty),
                      json::field("userName", &R::UserName, json::omitempty)};
}

// The share's field table, shared by the listing and the requests.
template <class R>
constexpr auto shareServiceFields() {
    namespace json = platform::json;
    // Only users lacks omitempty; marking it too would make an empty access list vanish from the
    // reply.
    return std::tuple{json::field("name", &R::Name, json::omitempty), json::field("path", &R::Path, json::omitempty),
                      json::field("samba", &R::Samba, json::omitempty), json::field("users", &R::Users),
                      json::field("webdav", &R::Webdav, json::omitempty)};
}

}  // namespace models

template <>
constexpr auto platform::json::fields<models::ShareUserInfo>() {
    return models::shareUserFields<models::ShareUserInfo>();
}

template <>
constexpr auto platform::json::fields<models::ShareUserCreateRequest>() {
    // &R::Password names the inherited member here, so both tables reach the same storage.
    return models::shareUserFields<models::ShareUserCreateRequest>();
}

template <>
constexpr auto platform::json::fields<models::ShareUserDeleteRequest>() {
    using R = models::ShareUserDeleteRequest;
    return std::tuple{json::field("userName", &R::UserName, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::ShareServiceUserPermission>() {
    using R = models::ShareServiceUserPermission;
    return std::tuple{json::field("ro", &R::Ro, json::omitempty), json::field("rw", &R::Rw, json::omitempty),
                      json::field("userName", &R::UserName, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::ShareServiceInfo>() {
    return models::shareServiceFields<models::ShareServiceInfo>();
}

template <>
constexpr auto platform::json::fields<models::ShareServiceCreateRequest>() {
    // Without this entry the derived type would have no table, even though its base has one.
    return models::shareServiceFields<models::ShareServiceCreateRequest>();
}

template <>
constexpr auto platform::json::fields<models::ShareServicDeleteRequest>() {
    using R = models::ShareServicDeleteRequest;
    return std::tuple{json::field("name", &R::Name, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::ShareProtocolWebdavConfig>() {
    using R = models::ShareProtocolWebdavConfig;
    return std::tuple{json::field("port", &R::Port, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::ShareProtocolSambaConfig>() {
    using R = models::ShareProtocolSambaConfig;
    return std::tuple{json::field("allowLegacy", &R::AllowLegacy, json::omitempty),
                      json::field("description", &R::Description, json::omitempty),
                      json::field("disableNetbios", &R::DisableNetbios, json::omitempty),
                      json::field("enableMacosCompatible", &R::EnableMacosCompatible, json::omitempty),
                      json::field("workgroup", &R::Workgroup, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::ShareUserListResponseResult>() {
    using R = models::ShareUserListResponseResult;
    return std::tuple{json::field("users", &R::Users)};
}

template <>
constexpr auto platform::json::fields<models::ShareUserListResponse>() {
    return models::resultResponseFields<models::ShareUserListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::ShareServiceListResponseResult>() {
    using R = models::ShareServiceListResponseResult;
    return std::tuple{json::field("services", &R::Services)};
}

template <>
constexpr auto platform::json::fields<models::ShareServiceListResponse>() {
    return models::resultResponseFields<models::ShareServiceListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::ShareProtocolWebdavResponse>() {
    // The argument is the payload type, not the envelope; the helper wraps it in ResultResponse
    // itself.
    return models::resultResponseFields<models::ShareProtocolWebdavConfig>();
}

template <>
constexpr auto platform::json::fields<models::ShareProtocolSambaResponse>() {
    return models::resultResponseFields<models::ShareProtocolSambaConfig>();
}
