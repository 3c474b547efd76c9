// Records of the global folders kept in the program's own UCI package.
#pragma once

#include <string>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// Also the request of the folder POST route.
struct GlobalFolders {
    std::string Caches;
    std::string Configs;
    std::string Downloads;
    std::string Home;
    std::string Public;
};

using GlobalFoldersResponse = ResultResponse<GlobalFolders>;

}  // namespace models

template <>
constexpr auto platform::json::fields<models::GlobalFolders>() {
    using R = models::GlobalFolders;
    return std::tuple{
        json::field("caches", &R::Caches, json::omitempty), json::field("configs", &R::Configs, json::omitempty),
        json::field("downloads", &R::Downloads, json::omitempty), json::field("home", &R::Home, json::omitempty),
        json::field("public", &R::Public, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<models::GlobalFoldersResponse>() {
    return models::resultResponseFields<models::GlobalFolders>();
}
