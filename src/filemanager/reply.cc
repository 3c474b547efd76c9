/*
 * Builds reply values and derives from a reply's kind and jsonType the headers that writeReply
 * sends before the status and body.
 */
#include "filemanager/reply.h"

namespace filemanager {

Reply Reply::error(int status, std::string_view message) {
    return Reply{Kind::textError, status, std::string(message) + "\n"};
}

// Taken by value so that the line feed is appended in place and the text then moved on.
Reply Reply::json(std::string value, int status) {
    value += '\n';
    return Reply{Kind::json, status, std::move(value)};
}

Reply Reply::success(bool asJson) { return Reply{Kind::success, 200, R"({"success":true})", asJson}; }

std::vector<std::pair<std::string, std::string>> Reply::headers() const {
    switch (kind) {
        case Kind::textError:
            return {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
        case Kind::json:
            return {{"Content-Type", "application/json"}};
        case Kind::success:
            if (jsonType) return {{"Content-Type", "application/json"}};
            break;
    }
    // A success reply without jsonType ends here with no headers.
    return {};
}

}  // namespace filemanager
