/*
 * Wraps a handler so that it runs only for requests that prove who they are. basicAuth decodes the
 * Authorization header and compares both parts with the configured pair. luciAuthMiddleware takes
 * the session cookie, waits for a free slot and has validateLuCISession ask LuCI about it. Each
 * gate either calls `next` once or writes the refusal itself.
 */
#include "filemanager/gate.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "filemanager/luci_session.h"
#include "filemanager/reply.h"
#include "filemanager/reply_bodies.h"
#include "filemanager/reply_writer.h"
#include "platform/cookie.h"
#include "platform/slots.h"

namespace filemanager {
namespace {

// Standard base64 with padding; line breaks are skipped as Go's decoder does.
std::optional<std::string> decodeBase64(std::string_view in) {
    // Maps a byte to its 6-bit value, -1 for anything outside the alphabet. "=" is outside it too,
    // so padding in a wrong place is refused by the lookup.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        return t;
    }();
    std::string text;
    for (char c : in) {
        if (c != '\r' && c != '\n') text += c;
    }
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        int pad = 0;
        unsigned acc = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // Padding counts only in the last two places of the final group. "TWE=" gives 19, 22,
            // 4 and one pad, so acc is 0x4D6100 and the two bytes "Ma" come out.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++pad;
                acc <<= 6;
                continue;
            }
            int v = table[static_cast<unsigned char>(c)];
            // Once a pad was seen, only another pad may follow: "TQ=a" is refused.
            if (v < 0 || pad > 0) return std::nullopt;
            acc = (acc << 6) | static_cast<unsigned>(v);
        }
        out += static_cast<char>(acc >> 16);
        if (pad < 2) out += static_cast<char>((acc >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(acc & 0xFF);
    }
    return out;
}

bool equalFold(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 0x7F can have,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void jsonError(platform::http::ResponseWriter& w, int status, std::string_view message) {
    writeReply(w, jsonReply(ErrorBody{std::string(message)}, status));
}

}  // namespace

bool constantTimeEqual(std::string_view a, std::string_view b) {
    size_t n = std::max(a.size(), b.size());
    // The length difference is recorded up front because missing bytes compare as 0 below; without
    // it "a" would equal "a" followed by a NUL.
    unsigned diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are gathered instead of ending the loop, so each call runs through the full
        // longer length.
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

std::optional<std::pair<std::string, std::string>> parseBasicAuth(std::string_view header) {
    constexpr std::string_view kPrefix = "Basic ";
    if (header.size() < kPrefix.size() || !equalFold(header.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
    auto decoded = decodeBase64(header.substr(kPrefix.size()));
    if (!decoded) return std::nullopt;
    // The first colon ends the user name, so a password may hold colons: "bob:a:b" gives "bob" and
    // "a:b".
    size_t colon = decoded->find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::pair{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

Handler basicAuth(std::string user, std::string pass, Handler next) {
    return [user = std::move(user), pass = std::move(pass), next = std::move(next)](platform::http::ResponseWriter& w,
                                                                                    platform::http::Request& r) {
        auto creds = parseBasicAuth(r.header().get("Authorization"));
        std::string_view gotUser = creds ? std::string_view(creds->first) : std::string_view();
        std::string_view gotPass = creds ? std::string_view(creds->second) : std::string_view();
        // Both comparisons always run, so the reply time tells nothing about which failed.
        bool userOk = constantTimeEqual(gotUser, user);
        bool passOk = constantTimeEqual(gotPass, pass);
        // `creds` must be tested as well: a missing or malformed header compares as two empty
        // strings, which would match an empty configured user and password.
        if (creds && userOk && passOk) {
            next(w, r);
            return;
        }
        w.header().set("WWW-Authenticate", R"(Basic realm="Restricted")");
        w.writeHeader(401);
        (void)w.write("Unauthorized");
    };
}

Handler luciAuthMiddleware(std::string luciBase, Handler next, ConfirmLimits limits) {
    // Held by shared pointer, so copies of the returned handler draw on the same slots and the
    // limit covers them together.
    auto slots = std::make_shared<platform::Slots>(limits.concurrent);
    return [address = std::move(luciBase) + "/cgi-bin/luci", next = std::move(next), timeout = limits.timeout, slots](
               platform::http::ResponseWriter& w, platform::http::Request& r) {
        if (r.query().get("host").empty()) return jsonError(w, 400, "invalid host");
        auto token = platform::cookieValue(r.header().values("Cookie"), "sysauth_http");
        if (!token) return jsonError(w, 401, "invalid session");
        platform::Result<bool> valid = false;
        {
            // A LuCI that never answers holds a connection per request: bounded
            // in time and number, and ended with the client's request.
            auto [ctx, cancel] = platform::withTimeout(r.context(), timeout);
            // The wait runs under the same ctx as the confirmation, so time spent queueing
            // shortens what is left for LuCI's answer.
            if (!slots->acquire(ctx)) {
                // Worded as the client words a request that ran out of time.
                valid = platform::fail(platform::wrapPrefix("Post \"" + address + "\": ", ctx.err()));
            } else {
                // The hold ends with this branch, before next() runs, so a long reply such as a
                // download is outside its scope.
                platform::SlotHold hold(*slots);
                valid = validateLuCISession(ctx, address, *token);
            }
            cancel();
        }
        // An empty result means that no answer was obtained; the value inside is LuCI's verdict.
        // The error has to be ruled out before the value is read.
        if (!valid) return jsonError(w, 500, "Session verification failed: " + valid.error().message());
        if (!*valid) return jsonError(w, 401, "Invalid or expired session token.");
        next(w, r);
    };
}

}  // namespace filemanager
