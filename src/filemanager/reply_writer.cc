#include "filemanager/reply_writer.h"

namespace filemanager {

void writeReply(platform::http::ResponseWriter& w, const Reply& reply) {
    if (reply.kind == Reply::Kind::textError) w.header().del("Content-Length");
    for (const auto& [key, value] : reply.headers()) w.header().set(key, value);
    w.writeHeader(reply.status);
    (void)w.write(reply.body);
}

}  // namespace filemanager
