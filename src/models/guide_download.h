// Records of the guide's download-service and Docker storage pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Adds a tracker text and an RPC token to the two paths that the other services take, and so has a
// field table of its own instead of downloadInitFields.
struct GuideAria2InitRequest {
    std::string BtTracker;
    std::string ConfigPath;
    std::string DownloadPath;
    std::string RpcToken;
};

// qBittorrent and Transmission take the same fields; their names show in decoding errors.
struct GuideQbittorrentInitRequest {
    std::string ConfigPath;
    std::string DownloadPath;
};
// A struct and not an alias of the one above: as an alias it would be the same type, and its own
// fields specialization further down would be a redefinition.
struct GuideTransmissionInitRequest {
    std::string ConfigPath;
    std::string DownloadPath;
};

// One field table for two request types. R must have ConfigPath and DownloadPath as members; the
// pointers are taken from R itself, so each instantiation gives a table for its own type.
template <class R>
constexpr auto downloadInitFields() {
    namespace json = platform::json;
    // The alias above is needed in here: this function lives in models, where lookup of json does
    // not reach into platform, while the fields specializations belong to platform::json and find
    // it by themselves.
    return std::tuple{json::field("configPath", &R::ConfigPath, json::omitempty),
                      json::field("downloadPath", &R::DownloadPath, json::omitempty)};
}

struct GuideDownloadAria2Info {
    std::string ConfigPath;
    std::string DownloadPath;
    // 0 is not written: omitempty drops it, so a reader sees either a non-zero port or no rpcPort
    // key.
    uint32_t RpcPort = 0;
    std::string RpcToken;
    std::string Status;
    std::string WebPath;
};

// The qBittorrent and Transmission status records have the same fields.
struct GuideDownloadServiceInfo {
    // Status and the paths start empty and are then left out, so a service with nothing filled in
    // is encoded as {}.
    std::string ConfigPath;
    std::string DownloadPath;
    std::string Status;
    std::string WebPath;
};
using GuideDownloadQbittorrentInfo = GuideDownloadServiceInfo;
using GuideDownloadTransmissionInfo = GuideDownloadServiceInfo;

struct GuideDownloadServiceResponseResult {
    GuideDownloadAria2Info Aria2;
    GuideDownloadQbittorrentInfo Qbittorrent;
    GuideDownloadTransmissionInfo Transmission;
};
using GuideDownloadServiceResponse = ResultResponse<GuideDownloadServiceResponseResult>;

// The download and the Docker candidate lists have the same form.
struct GuidePartitionListResponseResult {
    // A plain list, so there is no absent state; its key has no omitempty and is written for an
    // empty list too.
    std::vector<std::string> PartitionList;
};
using GuideDownloadPartitionListResponse = ResultResponse<GuidePartitionListResponseResult>;
using GuideDockerPartitionListResponse = ResultResponse<GuidePartitionListResponseResult>;

// ErrorInfo is left out when empty, so a client should test for the key, not for an empty text.
struct GuideDockerStatusResponseResult {
    std::string ErrorInfo;
    std::string Path;
    std::string Status;
};
using GuideDockerStatusResponse = ResultResponse<GuideDockerStatusResponseResult>;

// Off by default, and false is dropped by omitempty: Enable = false encodes as {}, Enable = true
// as {"enable":true}.
struct GuideDockerSwitchRequest {
    bool Enable = false;
};

struct GuideDockerTransferRequest {
    // Both flags start false, so forcing and overwriting must be asked for one by one.
    bool Force = false;
    bool OverwriteDir = false;
    std::string Path;
};

struct GuideDockerTransferResponseResult {
    bool EmptyPathWarning = false;
    std::string Path;
};
using GuideDockerTransferResponse = ResultResponse<GuideDockerTransferResponseResult>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::GuideAria2InitRequest>() {
    using R = models::GuideAria2InitRequest;
    return std::tuple{json::field("btTracker", &R::BtTracker, json::omitempty),
                      json::field("configPath", &R::ConfigPath, json::omitempty),
                      json::field("downloadPath", &R::DownloadPath, json::omitempty),
                      json::field("rpcToken", &R::RpcToken, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideQbittorrentInitRequest>() {
    return models::downloadInitFields<models::GuideQbittorrentInitRequest>();
}

template <>
constexpr auto platform::json::fields<models::GuideTransmissionInitRequest>() {
    return models::downloadInitFields<models::GuideTransmissionInitRequest>();
}

template <>
constexpr auto platform::json::fields<models::GuideDownloadAria2Info>() {
    using R = models::GuideDownloadAria2Info;
    return std::tuple{json::field("configPath", &R::ConfigPath, json::omitempty),
                      json::field("downloadPath", &R::DownloadPath, json::omitempty),
                      json::field("rpcPort", &R::RpcPort, json::omitempty),
                      json::field("rpcToken", &R::RpcToken, json::omitempty),
                      json::field("status", &R::Status, json::omitempty),
                      json::field("webPath", &R::WebPath, json::omitempty)};
}

// Serves both the qBittorrent and the Transmission status, whose names are aliases of this one
// type. A key added here shows up for both; a second specialization for either alias would not
// compile.
template <>
constexpr auto platform::json::fields<models::GuideDownloadServiceInfo>() {
    using R = models::GuideDownloadServiceInfo;
    return std::tuple{json::field("configPath", &R::ConfigPath, json::omitempty),
                      json::field("downloadPath", &R::DownloadPath, json::omitempty),
                      json::field("status", &R::Status, json::omitempty),
                      json::field("webPath", &R::WebPath, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDownloadServiceResponseResult>() {
    using R = models::GuideDownloadServiceResponseResult;
    // No omitempty on the three services, so each key is present even with an empty record inside:
    // with only Aria2.RpcPort = 80 set, the result is
    // {"aria2":{"rpcPort":80},"qbittorrent":{},"transmission":{}}.
    return std::tuple{json::field("aria2", &R::Aria2), json::field("qbittorrent", &R::Qbittorrent),
                      json::field("transmission", &R::Transmission)};
}

template <>
constexpr auto platform::json::fields<models::GuideDownloadServiceResponse>() {
    return models::resultResponseFields<models::GuideDownloadServiceResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuidePartitionListResponseResult>() {
    return std::tuple{json::field("partitionList", &models::GuidePartitionListResponseResult::PartitionList)};
}

// Covers GuideDockerPartitionListResponse as well: both aliases name
// ResultResponse<GuidePartitionListResponseResult>, so this is the one table they can have.
template <>
constexpr auto platform::json::fields<models::GuideDownloadPartitionListResponse>() {
    return models::resultResponseFields<models::GuidePartitionListResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideDockerStatusResponseResult>() {
    using R = models::GuideDockerStatusResponseResult;
    return std::tuple{json::field("errorInfo", &R::ErrorInfo, json::omitempty),
                      json::field("path", &R::Path, json::omitempty),
                      json::field("status", &R::Status, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDockerStatusResponse>() {
    return models::resultResponseFields<models::GuideDockerStatusResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::GuideDockerSwitchRequest>() {
    return std::tuple{json::field("enable", &models::GuideDockerSwitchRequest::Enable, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDockerTransferRequest>() {
    using R = models::GuideDockerTransferRequest;
    return std::tuple{json::field("force", &R::Force, json::omitempty),
                      json::field("overwriteDir", &R::OverwriteDir, json::omitempty),
                      json::field("path", &R::Path, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDockerTransferResponseResult>() {
    using R = models::GuideDockerTransferResponseResult;
    // The warning is written only when true; a missing emptyPathWarning key means false. With
    // false and Path = "/a" the result is {"path":"/a"}.
    return std::tuple{json::field("emptyPathWarning", &R::EmptyPathWarning, json::omitempty),
                      json::field("path", &R::Path, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GuideDockerTransferResponse>() {
    return models::resultResponseFields<models::GuideDockerTransferResponseResult>();
}
