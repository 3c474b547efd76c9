/*
 * Carries a notice from a hook command to the running service: networkChange packs the action and
 * its parameters into a record, postNotice marshals it to JSON, and postText sends it and relays
 * the answer.
 */
#include "cmd/tarnvale/notice_post.h"

#include <fmt/format.h>

#include <iostream>

#include "models/dhns.h"
#include "platform/http/client.h"

namespace cmd {

platform::flags::Flag unixFlag() { return platform::flags::StringFlag{.name = "unix", .value = kServiceSocket}; }

platform::Error postText(const std::string& unixPath, std::string_view path, std::string body) {
    // The one request of the run: no idle connection is kept.
    platform::http::Client client(platform::http::unixDialer(unixPath), {.maxIdle = 0});
    // The dialer has already fixed the peer, so the URL supplies only the Host and the path, which
    // must begin with a slash.
    auto reply =
        client.send(platform::Context::background(),
                    {.method = "POST", .url = fmt::format("http://localhost{}", path), .body = std::move(body)});
    if (!reply) return reply.error();
    // Even a 204 is an error here, and the reply's body is then dropped unprinted.
    if (reply->status != 200) return platform::errorf("status error code:{}", reply->status);
    std::cout << reply->body << std::endl;
    return {};
}

platform::Error networkChange(const platform::flags::Context& c, std::string action,
                              std::optional<std::vector<std::string>> params) {
    return postNotice(c.string("unix"), "/api/dhns/dhnsChange/",
                      models::DhnsChangeInfo{std::move(action), std::move(params)});
}

}  // namespace cmd
