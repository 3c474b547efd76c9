// The set-up request that opens every connection of the namespace process to the back end:
// one HTTP/1.1 GET head whose path names the connection's role, never answered; the raw stream
// of the role follows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/http/fd_conn.h"

namespace dhns {

inline constexpr std::string_view kConnectPath = "/api/dhns/connect/";
inline constexpr std::string_view kProxyPath = "/api/dhns/proxy/";
inline constexpr std::string_view kForwardPath = "/api/dhns/forward/";
inline constexpr std::string_view kProxyIdHeader = "Proxyid";
inline constexpr std::string_view kTargetAddrHeader = "TargetAddr";

// The agent text of the head; the back end does not read it.
inline constexpr std::string_view kUserAgent = "Go-http-client/1.1";

// The head for `path` with the role header `name: value` (its name in canonical form, its value
// with line breaks made blanks) and the BufferLen line holding the head's own length in three
// digits. A head that would need a fourth digit is refused.
platform::Result<std::string> setupHead(std::string_view path, std::string_view name, std::string_view value);

// Dials the unix socket at `unixSocket` and writes the head in one write with a 5 s limit. No
// reply is read; on any failure the connection is closed.
platform::Result<std::unique_ptr<platform::http::FdConn>> connect(const std::string& unixSocket, std::string_view path,
                                                                  std::string_view name, std::string_view value);

}  // namespace dhns
