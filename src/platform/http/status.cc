/*
 * Reason phrases come from a fixed table, and whether a body is allowed comes from range checks
 * that do not consult it.
 */
#include "platform/http/status.h"

#include <map>

namespace platform::http {

std::string statusText(int code) {
    // The table is built on the first call, which C++ guards against concurrent callers, and is
    // only read afterwards.
    static const std::map<int, std::string> texts = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Requested Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    auto it = texts.find(code);
    // A code missing from the table, such as 299, gives an empty string rather than an error, so
    // callers that need a phrase must supply their own.
    return it == texts.end() ? std::string() : it->second;
}

// The whole 1xx range counts, including codes without a text such as 150. Any other number, even
// one that is no real status, is reported as allowing a body.
bool bodyAllowedForStatus(int code) { return !((code >= 100 && code <= 199) || code == 204 || code == 304); }

}  // namespace platform::http
