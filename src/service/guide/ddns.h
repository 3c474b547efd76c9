// Dynamic DNS through the OS's DDNS package: one service section per address family.
#pragma once

#include <string>
#include <vector>

#include "models/guide_service.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The refusal written as a normal reply when the page's session has staged DDNS changes.
inline constexpr const char* kDdnsStagedError = "-100";
inline constexpr const char* kDdnsStagedScope = "guide.ddns";

// Writes the family's section with the provider, domain and account, commits, and starts
// its updater. False, with nothing changed, when the session named by the "sysauth"
// cookie has staged changes of the ddns package. Domain, user name and password holding
// a line break are refused as an undecodable request.
platform::Result<bool> GuidePostDDNS(const platform::Context& ctx, const std::vector<std::string>& cookieHeaders,
                                     platform::io::Reader& body);

// The domains of both sections ("Stopped" or "Disabled" while the updater is so), and
// the tunnel address when the tunnel service is installed (made and stored at first).
platform::Result<models::GuideDdnsResponse> GuideGetDdns(const platform::Context& ctx);

}  // namespace service
