// Records of the app group: checking, installing and listing store apps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result_response.h"
#include "platform/json/record.h"

namespace models {

// CheckRunning starts false, so the running check has to be asked for.
struct AppCheckRequest {
    bool CheckRunning = false;
    std::string Name;
};

// Both values go out even when empty: their table below gives no omitempty, so a client can rely
// on the two keys.
struct AppCheckResponseResult {
    std::string Name;
    std::string Status;  // "installed", "running", "stopped" or "uninstalled"
};

using AppCheckResponse = ResultResponse<AppCheckResponseResult>;

struct AppInstallRequest {
    std::string Name;
};

// One app installed from the store, as its metadata file describes it.
struct AppInstalled {
    // Arch, Depends and Tags are optional lists, which keeps an absent list apart from an empty
    // one. Their keys are also the three without omitempty below, so an absent list still shows in
    // the answer.
    std::optional<std::vector<std::string>> Arch;
    std::string Author;
    std::optional<std::vector<std::string>> Depends;
    std::string Description;
    std::string DescriptionEn;
    std::string Entry;
    std::string Name;
    // Zero is dropped on encoding, so a release of 0 reads the same as no release; Time behaves
    // alike.
    int64_t Release = 0;
    std::optional<std::vector<std::string>> Tags;
    int64_t Time = 0;  // Unix seconds
    std::string Title;
    std::string TitleEn;
    std::string Version;
    std::string Website;
};

// The install list is answered as a bare JSON list.
using AppInstalledListResponse = std::vector<AppInstalled>;

}  // namespace models

// The tables stand outside namespace models, since a specialization of a platform::json template
// cannot be declared in there. Each has to be seen before the first use of its record, so it stays
// in the header with the type.
template <>
constexpr auto platform::json::fields<models::AppCheckRequest>() {
    using R = models::AppCheckRequest;
    return std::tuple{json::field("checkRunning", &R::CheckRunning), json::field("name", &R::Name)};
}

template <>
constexpr auto platform::json::fields<models::AppCheckResponseResult>() {
    using R = models::AppCheckResponseResult;
    return std::tuple{json::field("name", &R::Name), json::field("status", &R::Status)};
}

template <>
constexpr auto platform::json::fields<models::AppCheckResponse>() {
    // resultResponseFields takes the type of the inner result, while the specialization is for the
    // envelope around it.
    return models::resultResponseFields<models::AppCheckResponseResult>();
}

template <>
constexpr auto platform::json::fields<models::AppInstallRequest>() {
    return std::tuple{json::field("name", &models::AppInstallRequest::Name)};
}

template <>
constexpr auto platform::json::fields<models::AppInstalled>() {
    using R = models::AppInstalled;
    // The keys description_en and title_en use underscores, so they do not follow from the member
    // names by lowering the first letter.
    return std::tuple{json::field("arch", &R::Arch),
                      json::field("author", &R::Author, json::omitempty),
                      json::field("depends", &R::Depends),
                      json::field("description", &R::Description, json::omitempty),
                      json::field("description_en", &R::DescriptionEn, json::omitempty),
                      json::field("entry", &R::Entry, json::omitempty),
                      json::field("name", &R::Name, json::omitempty),
                      json::field("release", &R::Release, json::omitempty),
                      json::field("tags", &R::Tags),
                      json::field("time", &R::Time, json::omitempty),
                      json::field("title", &R::Title, json::omitempty),
                      json::field("title_en", &R::TitleEn, json::omitempty),
                      json::field("version", &R::Version, json::omitempty),
                      json::field("website", &R::Website, json::omitempty)};
}
