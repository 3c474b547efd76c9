// A tunnel's two directions: bytes copied each way until the first direction ends.
#pragma once

#include "platform/http/conn.h"

namespace dhns {

// Copies `a` to `b` and `b` to `a` at once; when either copy ends (end of stream or an error)
// both connections are aborted, which ends the other copy. Returns when both copies have ended;
// the caller closes the connections.
void splice(platform::http::Conn& a, platform::http::Conn& b);

}  // namespace dhns
