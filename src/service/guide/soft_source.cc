/*
 * Finds the mirror in use from the feed list and moves the list to another one. Reading takes the
 * first "_base" URL out of the text and brings it to a canonical form, which can then be compared
 * with the URLs of the mirror table. Writing looks up the requested identity, rebuilds the list
 * with every matching prefix replaced, and answers by reading the stored list back.
 */
#include "service/guide/soft_source.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>

#include "platform/atomic_file.h"
#include "platform/router_file.h"
#include "platform/strings.h"
#include "platform/sysroot.h"
#include "service/core/request_body.h"
#include "service/system/system_errors.h"
#include "utils/match.h"
#include "utils/settings.h"

namespace service {
namespace {

using platform::Error;
using platform::fail;

// Scheme, host, "/" and an optional "openwrt/" of a feed URL.
constexpr const char* kFeedPrefix = R"(https?:\/\/[^\/]*\/(openwrt\/)?)";

constexpr const char* kBadBaseUrl = "解析orvaneos_base软件源信息失败";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Bytes a host may hold as they are; the rest must come %-escaped.
bool hostByte(unsigned char c) {
    // Bytes from 0x80 up pass unescaped, so a host name in UTF-8 is accepted.
    if (c >= 0x80 || std::isalnum(c)) return true;
    return std::string_view("-_.~!$&'()*+,;=:[]<>\"").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty port passes too, as all_of holds for an empty range: "host:" is valid.
bool validPort(std::string_view port) {
    return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The host (with its port) of an authority that parses, as URL readers accept one.
bool validHost(std::string_view host) {
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '%') {
            // Both digits must lie inside the host, so a trailing "%4" fails. In "a%41b" the index
            // goes from 1 to 3 here, and the loop's own step then lands on "b".
            if (i + 2 >= host.size() || !isHex(host[i + 1]) || !isHex(host[i + 2])) return false;
            i += 2;
        } else if (!hostByte(static_cast<unsigned char>(host[i]))) {
            return false;
        }
    }
    // Colons inside the brackets belong to the address, so the port is looked for only behind the
    // closing one: "[::1]:80" leaves ":80" to check.
    if (host.starts_with('[')) {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view rest = host.substr(close + 1);
        return rest.empty() || (rest[0] == ':' && validPort(rest.substr(1)));
    }
    // Only the text after the last colon is checked as a port; a host without a colon has none.
    size_t colon = host.rfind(':');
    return colon == std::string_view::npos || validPort(host.substr(colon + 1));
}

}  // namespace

// Hosts are taken by position: index 0 serves the first two rows and 1 to 6 the others in row
// order, so the setting must yield at least seven. The URLs have to keep the form canonicalFeedUrl
// produces, or GuideGetSoftSource would not recognise the mirror in use.
std::vector<models::GuideSoftSourceInfo> softSourceTable() {
    const auto hosts = utils::feedMirrorHosts();
    auto mirror = [&](size_t i) { return "https://" + hosts[i] + "/openwrt/"; };
    return {
        {"OpenWrtHttp", "OpenWRT(HTTP)", "http://" + hosts[0] + "/"},
        {"OpenWrtHttps", "OpenWRT(HTTPS)", "https://" + hosts[0] + "/"},
        {"CERNET", "高校联合镜像站（智能选择最近大学镜像站）", mirror(1)},
        {"SUSTech", "南方科技大学", mirror(2)},
        {"Tsinghua", "清华大学", mirror(3)},
        {"USTC", "中国科学技术大学", mirror(4)},
        {"Alibaba Cloud", "阿里云", mirror(5)},
        {"Tencent Cloud", "腾讯云", mirror(6)},
    };
}

platform::Result<std::string> getDistFeedUrlByContent(std::string_view content) {
    // The added parentheses make the whole prefix group 1, which is what is returned; the optional
    // "openwrt/" inside it is only group 2.
    auto found = utils::matchStringOnce(content, std::string(R"(_base\s+()") + kFeedPrefix + ")");
    if (found.size() < 2) return fail("feed not found");
    return found[1];
}

platform::Result<std::string> getDistFeedUrl() {
    auto content = platform::readRouterFile(kFeedListPath);
    if (!content) return fail(content.error());
    return getDistFeedUrlByContent(*content);
}

platform::Result<std::string> canonicalFeedUrl(std::string_view url) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return fail(kBadBaseUrl);
    std::string_view scheme = url.substr(0, sep);
    std::string_view authority = url.substr(sep + 3);
    // Without a slash find gives npos, and substr then keeps the whole rest as the authority. Any
    // path of the URL is dropped here.
    authority = authority.substr(0, authority.find('/'));
    // User information before the host is cut off up to the last "@": "user:pw@host:80" becomes
    // "host:80".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    if (scheme.empty() || platform::hasControlChar(url) || !validHost(authority)) return fail(kBadBaseUrl);
    std::string canonical = std::string(scheme) + "://" + std::string(authority) + "/";
    // The port is searched along with the host. A host holding the word gets no extra directory,
    // the same shape as the table's first two rows.
    if (authority.find("openwrt") == std::string_view::npos) canonical += "openwrt/";
    return canonical;
}

Error replaceOpkg(const std::string& base, std::string_view templatePath, std::string_view targetPath) {
    auto content = platform::readRouterFile(templatePath);
    // With neither file readable, the error returned is the one of the target, not of the
    // template.
    if (!content) content = platform::readRouterFile(targetPath);
    if (!content) return content.error();
    // Replaced by hand: a rewrite string would read "\1" in the base URL as a group.
    const RE2 prefix(kFeedPrefix);
    std::string out;
    re2::StringPiece text(*content), match;
    size_t pos = 0;
    while (pos < text.size() && prefix.Match(text, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
        size_t start = static_cast<size_t>(match.data() - text.data());
        out.append(*content, pos, start - pos).append(base);
        pos = start + match.size();
    }
    // The rest behind the last match, or the whole text when nothing matched.
    out.append(*content, pos);
    return platform::writeFileAtomic(platform::sysPath(targetPath), out);
}

platform::Result<models::GuideSoftSourceResponse> GuideGetSoftSource(const platform::Context&) {
    auto url = getDistFeedUrl();
    if (!url) return fail(url.error());
    auto canonical = canonicalFeedUrl(*url);
    if (!canonical) return fail(canonical.error());
    // A mirror outside the table is reported with its canonical URL in all three fields; a row
    // with the same URL replaces them.
    models::GuideSoftSourceInfo info{*canonical, *canonical, *canonical};
    for (const auto& row : softSourceTable()) {
        if (row.Url == *canonical) info = row;
    }
    return models::GuideSoftSourceResponse{.Result = models::GuideSoftSourceResponseResult{std::move(info)}};
}

platform::Result<models::GuideSoftSourceResponse> GuidePostSoftSource(const platform::Context& ctx,
                                                                      platform::io::Reader& body) {
    models::GuideSoftSourceRequest req;
    if (Error e = getBody(req, body)) return fail(Error::wrap(kBadRequestBody, e));
    const auto table = softSourceTable();
    // Searched from the end, so of two rows with one identity the later would win.
    auto row =
        std::find_if(table.rbegin(), table.rend(), [&](const auto& r) { return r.Identity == req.SoftSourceIdentity; });
    if (row == table.rend()) return fail("没有获取到对应的软件源");
    if (Error e = replaceOpkg(row->Url, kFeedListTemplatePath, kFeedListPath)) {
        return fail(Error::wrap("修改软件源失败", e));
    }
    return GuideGetSoftSource(ctx);
}

platform::Result<models::GuideSoftSourceListResponse> GetGuideSoftSourceList(const platform::Context&) {
    return models::GuideSoftSourceListResponse{.Result = models::GuideSoftSourceListResponseResult{softSourceTable()}};
}

}  // namespace service
