/*
 * Tries one numbered candidate after another until an exclusive create succeeds, so the create
 * itself decides whether a name is free and no earlier check can go stale.
 */
#include "filemanager/free_name.h"

#include <fcntl.h>

#include "filemanager/file_system.h"
#include "filemanager/request_path.h"

namespace filemanager {

std::string candidateName(std::string_view name, int counter) {
    if (counter == 0) return std::string(name);
    size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return fmt::format("{} ({}){}", stem, counter, ext);
}

tl::expected<ClaimedFile, ClaimFailure> claimFreeName(const std::string& dir, std::string_view name) {
    for (int counter = 0;; ++counter) {
        std::string candidate = candidateName(name, counter);
        auto path = resolveRequestPath(dir, {candidate});
        if (!path)
            return tl::unexpected(
                ClaimFailure{platform::Error("open " + path.error().message()), std::move(candidate)});
        platform::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) return ClaimedFile{std::move(fd), std::move(candidate)};
        // Only a taken name moves on to the next counter. Any other failure, such as a missing
        // folder, could repeat for every candidate and keep the loop from ending.
        if (errno != EEXIST) return tl::unexpected(ClaimFailure{pathError("open", *path, errno), std::move(candidate)});
    }
}

}  // namespace filemanager
