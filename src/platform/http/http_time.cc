/*
 * Converts between system-clock time points and HTTP date text, working in UTC in both directions.
 * Parsing tries each accepted layout in turn and gives nullopt when none fits the whole text.
 */
#include "platform/http/http_time.h"

#include <ctime>

namespace platform::http {

std::string formatHttpTime(SystemTime t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    // strftime's %a and %b are locale-bound; the wire form is always English.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_year counts from 1900 and tm_mon from 0, so 106 and 0 print as "Jan 2006".
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<SystemTime> parseHttpTime(std::string_view text) {
    static const char* formats[] = {
        "%a, %d %b %Y %H:%M:%S GMT",  // IMF-fixdate
        "%A, %d-%b-%y %H:%M:%S GMT",  // RFC 850
        "%a %b %e %H:%M:%S %Y",       // ANSI C
    };
    std::string s(text);
    for (const char* format : formats) {
        // Cleared for each layout, so fields a failed attempt filled in do not leak into the next.
        std::tm tm{};
        const char* end = strptime(s.c_str(), format, &tm);
        // Text left over after the date rejects the layout.
        if (end && *end == '\0') return std::chrono::system_clock::from_time_t(timegm(&tm));
    }
    return std::nullopt;
}

}  // namespace platform::http
