/*
 * Downloads the public tracker list and splits tracker text into single entries. The fetch tests
 * for a transport error, a wrong status and a cut-off body, in that order, and only then hands the
 * body to the splitter.
 */
#include "service/guide/tracker_list.h"

#include <algorithm>
#include <chrono>

#include "platform/net/http_client.h"
#include "platform/strings.h"
#include "utils/settings.h"
#include "utils/trim.h"

namespace service {

std::vector<std::string> splitTrackers(std::string_view text) {
    std::vector<std::string> trackers;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n,");
        std::string_view piece = utils::trimSpace(text.substr(0, end));
        if (!piece.empty()) trackers.emplace_back(piece);
        if (end == std::string_view::npos) break;
        // A CR LF pair leaves an empty piece between its two bytes, which the test above drops:
        // "a\r\nb,,c" gives a, b and c.
        text.remove_prefix(end + 1);
    }
    return trackers;
}

platform::Result<std::vector<std::string>> fetchTrackerList(const platform::Context& ctx) {
    using namespace std::chrono_literals;
    const auto source = utils::trackerListSource();
    platform::net::Client client({.timeout = 2s, .caFile = source.caFile});
    auto reply =
        client.send(ctx, {.url = "https://" + source.host + "/best_aria2.txt", .maxBodyBytes = kTrackerListMaxBytes});
    if (!reply) return platform::fail(platform::Error::wrap(kTrackerListFailed, reply.error()));
    if (reply->status != 200)
        return platform::fail(platform::Error::wrap(
            kTrackerListFailed, platform::Error("tracker list answered status " + std::to_string(reply->status))));
    // A body cut at the limit may end in half a tracker, so none of it is used.
    if (reply->truncated)
        return platform::fail(platform::Error::wrap(kTrackerListFailed, platform::Error("tracker list too long")));
    auto trackers = splitTrackers(reply->body);
    // Has to run after the split: line breaks are control characters themselves, and a test of the
    // whole body would reject any list of several lines.
    std::erase_if(trackers, [](const std::string& t) { return platform::hasControlChar(t); });
    return trackers;
}

}  // namespace service
