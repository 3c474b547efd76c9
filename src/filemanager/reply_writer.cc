#include "filemanager/reply_writer.h"

namespace filemanager {

namespace {

// A reply this long goes out chunked whatever is done; with its head sent
// first the server sends the body from the reply as it is, without a copy.
constexpr size_t kLongBody = 64 << 10;

}  // namespace

void writeReply(platform::http::ResponseWriter& w, const Reply& reply) {
    if (reply.kind == Reply::Kind::textError) w.header().del("Content-Length");
    for (const auto& [key, value] : reply.headers()) w.header().set(key, value);
    w.writeHeader(reply.status);
    if (reply.body.size() >= kLongBody) (void)w.flush();
    (void)w.write(reply.body);
}

}  // namespace filemanager
