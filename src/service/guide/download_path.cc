#include "service/guide/download_path.h"

#include "platform/quote.h"
#include "platform/strings.h"
#include "utils/batch.h"

namespace service {

platform::Error checkDownloadPath(const std::string& path) {
    if (path.empty() || path.front() != '/') return platform::Error(kDownloadPathRelative);
    if (!path.starts_with("/mnt") && !path.starts_with("/root")) return platform::Error(kDownloadPathOutside);
    for (std::string_view element : platform::split(path, '/')) {
        if (element == "." || element == "..") return platform::Error(kDownloadPathOutside);
    }
    return {};
}

platform::Error mkDlDir(const platform::Context& ctx, const std::string& path) {
    const std::string dir = platform::shellQuote(path);
    return utils::BatchRun(ctx, {"[ -d " + dir + " ] || { mkdir -p " + dir + " && chmod 777 " + dir + "; }"}, 0);
}

}  // namespace service
