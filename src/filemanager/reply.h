// The three reply forms of the file manager's routes, as values the HTTP
// layer writes out: headers (in order, before the status), status, body.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/writer.h"

namespace filemanager {

struct Reply {
    enum class Kind { textError, json, success };

    Kind kind;
    int status;
    std::string body;
    bool jsonType = false;  // a success reply labelled "application/json"

    // The message and a line feed, as text/plain with nosniff. The writer also
    // drops any Content-Length set before, since the body changed.
    static Reply error(int status, std::string_view message);
    // One JSON value (without its line feed), which the reply ends with one.
    static Reply json(std::string value, int status = 200);
    // Exactly {"success":true}, with or without "application/json"; without,
    // the server labels it by sniffing.
    static Reply success(bool asJson);

    std::vector<std::pair<std::string, std::string>> headers() const;
};

// A JSON reply of `value` as the record layer writes it.
template <class T>
Reply jsonReply(const T& value, int status = 200) {
    auto text = platform::json::marshal(value);
    return text ? Reply::json(std::move(*text), status) : Reply::error(500, text.error().message());
}

}  // namespace filemanager
