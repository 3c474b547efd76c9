// Writing a route's reply value out on the HTTP reply.
#pragma once

#include "filemanager/reply.h"
#include "platform/http/response_writer.h"

namespace filemanager {

// Headers first (a text error also drops a Content-Length set before), then
// the status and the body.
void writeReply(platform::http::ResponseWriter& w, const Reply& reply);

}  // namespace filemanager
