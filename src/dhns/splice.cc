/*
 * Joins two connections, copying one direction in the calling thread and the other in a second
 * thread.
 */
#include "dhns/splice.h"

#include <thread>

namespace dhns {
namespace {

void copyUntilEnd(platform::http::Conn& from, platform::http::Conn& to) {
    char buf[32 * 1024];
    for (;;) {
        auto n = from.read(buf, sizeof buf);
        if (!n || *n == 0) return;
        if (to.write(std::string_view(buf, *n))) return;
    }
}

}  // namespace

void splice(platform::http::Conn& a, platform::http::Conn& b) {
    // Either copy may be blocked on either connection, so both are aborted to free it.
    auto endBoth = [&a, &b] {
        a.abort();
        b.abort();
    };
    std::thread back([&] {
        copyUntilEnd(b, a);
        endBoth();
    });
    copyUntilEnd(a, b);
    endBoth();
    back.join();
}

}  // namespace dhns
