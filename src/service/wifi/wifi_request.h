// How the wireless routes read their request bodies.
#pragma once

#include "platform/error.h"
#include "platform/io.h"
#include "service/core/request_body.h"

namespace service::wifi {

// Any reading or decoding failure is "Invalid request".
template <class T>
platform::Error decode(T& record, platform::io::Reader& body) {
    if (getBody(record, body)) return platform::Error("Invalid request");
    return {};
}

}  // namespace service::wifi
