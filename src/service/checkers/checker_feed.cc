#include "service/checkers/checker_feed.h"

#include "platform/router_file.h"
#include "utils/match.h"

namespace service {

platform::Result<std::string> getDistFeedUrlForCheck() {
    auto text = platform::readRouterFile("/etc/opkg/distfeeds.conf");
    if (!text) return platform::fail(text.error());
    // The URL's last character is no blank: a line feed would otherwise end the URL
    // of a last line, or of one before an empty line.
    auto found = utils::matchStringOnce(*text, R"((?m)_base\s+(https?:\/\/.*[^\/\s])\/?$)");
    if (found.size() < 2) return platform::fail("feed not found");
    return found[1] + "/Packages.sig";
}

}  // namespace service
