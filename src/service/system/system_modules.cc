#include "service/system/system_modules.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/system/system_errors.h"
#include "uci/tree.h"
#include "utils/uci_batch.h"
#include "utils/uci_section.h"

namespace service {
namespace {

constexpr const char* kPackage = "tarnvale";
constexpr const char* kSection = "modules";
constexpr const char* kSectionType = "disabledisplay";
constexpr const char* kList = "module";

}  // namespace

models::SystemModuleSettingsResponse SystemModuleSettingsGet() {
    models::SystemModuleSettingsResponse reply;
    // Another process may have changed the file since it was cached; a package that cannot
    // be read now reads as an empty list, not as the copy cached before.
    if (uci::LoadConfig(kPackage, true)) return reply;
    if (auto modules = uci::Get(kPackage, kSection, kList)) reply.Result.DiableDisplay = std::move(*modules);
    return reply;
}

platform::Error SystemModuleSettingsPost(const platform::Context& ctx, platform::io::Reader& body) {
    models::SystemModuleSettingsRequest req;
    if (getBody(req, body)) return platform::Error(kBadRequestBody);
    if (!req.DiableDisplay) return platform::Error("invalid params");
    std::vector<std::string> lines;
    // Earlier posts changed the file through the uci tool, behind the cached copy's back.
    (void)uci::LoadConfig(kPackage, true);
    if (utils::haveUciSection(kPackage, kSectionType, kSection))
        lines.push_back(fmt::format("delete {}.{}", kPackage, kSection));
    if (!req.DiableDisplay->empty()) {
        lines.push_back(fmt::format("set {}.{}={}", kPackage, kSection, kSectionType));
        for (const auto& name : *req.DiableDisplay) {
            auto word = platform::uciQuote(name);
            if (!word) return word.error();
            lines.push_back(fmt::format("add_list {}.{}.{}={}", kPackage, kSection, kList, *word));
        }
    }
    if (lines.empty()) return {};
    lines.push_back(fmt::format("commit {}", kPackage));
    return utils::UCIBatchRun(ctx, lines, "", 0);
}

}  // namespace service
