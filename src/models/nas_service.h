// Records of the quick-sharing page: the Samba shares, the WebDAV server and the
// remote-file service together, and the one-step Samba share and WebDAV set-up.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Port is text, as in the WebDAV settings, so an unknown port is an empty string and not 0.
struct NasServiceMelkoryInfo {
    bool Enabel = false;  // set up and installed; the key is spelled so on the wire
    std::string Port;
};

// One entry pairs a share's name with its folder. The record holds no user or password, so the
// list of shares cannot report the credentials given when a share was created.
struct NasServiceSambaInfo {
    std::string Path;
    std::string ShareName;
};

struct NasServiceWebdavInfo {
    std::string Password;  // answered to the page as stored
    std::string Path;
    std::string Port;
    std::string Username;
};

// The three services are held by value, so each part is present even when its service is not set
// up. Such a part shows as empty fields, not as null.
struct NasServiceResponseResult {
    NasServiceMelkoryInfo Melkory;
    std::vector<NasServiceSambaInfo> Sambas;  // [] when there are none
    NasServiceWebdavInfo Webdav;
};
using NasServiceResponse = ResultResponse<NasServiceResponseResult>;

// The folder is RootPath here but Path in NasServiceSambaInfo, and the JSON keys differ in the
// same way. An entry from the share list therefore cannot be posted back unchanged as a create
// request.
struct NasSambaCreateRequest {
    bool AllowLegacy = false;
    std::string Password;
    std::string RootPath;
    std::string ShareName;
    std::string Username;
};

struct NasSambaCreateResponseResult {
    std::string SambaUrl;
    std::string Username;  // never filled
};
using NasSambaCreateResponse = ResultResponse<NasSambaCreateResponseResult>;

// It has no port member, although NasServiceWebdavInfo reports one, so a caller cannot choose the
// port through this record.
struct NasWebdavCreateRequest {
    std::string Password;
    std::string RootPath;
    std::string Username;
};

struct NasWebdavCreateResponseResult {
    std::string Password;  // stays empty
    std::string Username;
    std::string WebdavUrl;
};
using NasWebdavCreateResponse = ResultResponse<NasWebdavCreateResponseResult>;

// Inheriting makes this the WebDAV part of the page state plus one member, so a setting added to
// the base appears here as well. The JSON does not follow by itself: the new setting must also be
// listed in webdavInfoFields.
struct NasWebdavStatusResponseResult : NasServiceWebdavInfo {
    std::string WebdavUrl;  // stays empty
};
using NasWebdavStatusResponse = ResultResponse<NasWebdavStatusResponseResult>;

// It has the same content as the mirrowa start result, but it is a separate type with its own
// table, and the two treat an empty port differently.
struct NasMelkoryEnableResponseResult {
    std::string Port;
};
using NasMelkoryEnableResponse = ResultResponse<NasMelkoryEnableResponseResult>;

// The WebDAV settings' field table, shared by the state and the WebDAV-only read.
template <class R>
constexpr auto webdavInfoFields() {
    namespace json = platform::json;
    // The alias above is needed because this function lives in models, where json alone would not
    // be found; the specialisations find it through their enclosing platform namespace. R may be
    // the settings record or a type derived from it, since &R::Password also finds an inherited
    // member.
    return std::tuple{json::field("password", &R::Password, json::omitempty),
                      json::field("path", &R::Path, json::omitempty), json::field("port", &R::Port, json::omitempty),
                      json::field("username", &R::Username, json::omitempty)};
}

}  // namespace models

template <>
constexpr auto platform::json::fields<models::NasServiceMelkoryInfo>() {
    using R = models::NasServiceMelkoryInfo;
    // With omitempty a service that is off sends neither enabel nor, when the port is empty, port.
    // The part then becomes an empty object, and a reader must take the missing enabel as false.
    return std::tuple{json::field("enabel", &R::Enabel, json::omitempty),
                      json::field("port", &R::Port, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasServiceSambaInfo>() {
    using R = models::NasServiceSambaInfo;
    // A share without a folder loses its path key but stays in the list, so the number of entries
    // still matches the number of shares.
    return std::tuple{json::field("path", &R::Path, json::omitempty),
                      json::field("shareName", &R::ShareName, json::omitempty)};
}

// It only forwards to the shared table, so that this record and the WebDAV-only answer cannot
// drift apart in their common keys.
template <>
constexpr auto platform::json::fields<models::NasServiceWebdavInfo>() {
    return models::webdavInfoFields<models::NasServiceWebdavInfo>();
}

template <>
constexpr auto platform::json::fields<models::NasServiceResponseResult>() {
    using R = models::NasServiceResponseResult;
    // None of the three keys has omitempty: melkory and webdav are always objects and sambas is
    // always a list. The page can reach into them without checking that they exist.
    return std::tuple{json::field("melkory", &R::Melkory), json::field("sambas", &R::Sambas),
                      json::field("webdav", &R::Webdav)};
}

template <>
constexpr auto platform::json::fields<models::NasServiceResponse>() {
    return models::resultResponseFields<models::NasServiceResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NasSambaCreateRequest>() {
    using R = models::NasSambaCreateRequest;
    // A missing allowLegacy and an explicit false both leave the member at its default of false,
    // so legacy access has to be asked for.
    return std::tuple{json::field("allowLegacy", &R::AllowLegacy, json::omitempty),
                      json::field("password", &R::Password, json::omitempty),
                      json::field("rootPath", &R::RootPath, json::omitempty),
                      json::field("shareName", &R::ShareName, json::omitempty),
                      json::field("username", &R::Username, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasSambaCreateResponseResult>() {
    using R = models::NasSambaCreateResponseResult;
    // The address is the useful part of this answer. Either key may be missing, so a reader should
    // not treat a missing username as a failed creation.
    return std::tuple{json::field("sambaUrl", &R::SambaUrl, json::omitempty),
                      json::field("username", &R::Username, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasSambaCreateResponse>() {
    return models::resultResponseFields<models::NasSambaCreateResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NasWebdavCreateRequest>() {
    using R = models::NasWebdavCreateRequest;
    // The same three texts make up the Samba request, apart from its share name and legacy switch,
    // and the key rootPath is spelled alike in both.
    return std::tuple{json::field("password", &R::Password, json::omitempty),
                      json::field("rootPath", &R::RootPath, json::omitempty),
                      json::field("username", &R::Username, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasWebdavCreateResponseResult>() {
    using R = models::NasWebdavCreateResponseResult;
    return std::tuple{json::field("password", &R::Password, json::omitempty),
                      json::field("username", &R::Username, json::omitempty),
                      json::field("webdavUrl", &R::WebdavUrl, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasWebdavCreateResponse>() {
    return models::resultResponseFields<models::NasWebdavCreateResponseResult>();
}

// The derived type needs its own specialisation: one written for the base class is not picked for
// a class derived from it.
template <>
constexpr auto platform::json::fields<models::NasWebdavStatusResponseResult>() {
    using R = models::NasWebdavStatusResponseResult;
    // tuple_cat joins the four shared entries and the one-element tuple into a flat table of five.
    // The inherited settings therefore sit beside webdavUrl in the same object and not in a nested
    // one.
    return std::tuple_cat(models::webdavInfoFields<R>(),
                          std::tuple{json::field("webdavUrl", &R::WebdavUrl, json::omitempty)});
}

template <>
constexpr auto platform::json::fields<models::NasWebdavStatusResponse>() {
    return models::resultResponseFields<models::NasWebdavStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::NasMelkoryEnableResponseResult>() {
    using R = models::NasMelkoryEnableResponseResult;
    // With omitempty an empty port drops the key, so a reader has to allow for a result object
    // without any port.
    return std::tuple{json::field("port", &R::Port, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::NasMelkoryEnableResponse>() {
    return models::resultResponseFields<models::NasMelkoryEnableResponseResult>();
}
