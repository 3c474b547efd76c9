// The reply writers: every JSON answer of the back end leaves through these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http/response_writer.h"
#include "platform/json/writer.h"

namespace server {

// One JSON text and a line feed under `status` (0 means 200), HTML characters escaped.
// A value that cannot be encoded, or a client that has gone, is ignored: the status is sent.
template <class T>
void RespJson(int status, const T& value, platform::http::ResponseWriter& w) {
    w.header().set("Content-Type", "application/json");
    w.writeHeader(status == 0 ? 200 : status);
    (void)platform::json::encode(w, value);
}

// An SDKNormalResponse with this code, scope and error text, under status 200.
void RespErrorString(int64_t code, std::string scope, std::string error, platform::http::ResponseWriter& w);

// An operation's error as an SDKNormalResponse: the code and scope of a scoped error in its
// chain (-1000 for code 0, "common" for no scope), else -1000 and no scope; the whole text.
void RespError(const platform::Error& error, platform::http::ResponseWriter& w);

}  // namespace server
