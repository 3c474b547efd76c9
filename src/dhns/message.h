// Control messages between the namespace process and the back end: frames of a 4-byte header
// (the whole frame's length, then the type, both 16-bit little-endian) and a compact JSON payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/json.h"

namespace dhns {

inline constexpr uint16_t msgTypePing = 1;
inline constexpr uint16_t msgTypePong = 2;
inline constexpr uint16_t msgTypeDhnsNewConn = 10;

// Both ends read frames through a buffer of this size.
inline constexpr size_t kReadBufferSize = 4096;

struct MessagePingPong {
    std::string Msg;
};

// Asks the namespace process for a reverse connection that presents ConnID.
struct MessageDhnsNewConn {
    std::string ConnID;
};

// An entry of the back end's send queue: the frame carries Type and, as payload, Msg alone.
struct Message {
    uint16_t Type = 0;
    platform::json::RawMessage Msg;
};

// Writes one frame: the header with one write, the payload with a second. A payload too long
// for the 16-bit total is refused before anything is written.
platform::Error writeFrame(platform::io::Writer& conn, uint16_t type, std::string_view payload);

template <class T>
platform::Error WriteMessage(platform::io::Writer& conn, uint16_t type, const T& value) {
    auto text = platform::json::marshal(value);
    if (!text) return text.error();
    return writeFrame(conn, type, *text);
}

// Reads one frame; the payload is left at the start of `buf` (at least 4 bytes). Gives
// (payload length, type, error): "size to max" for a frame longer than the buffer less 4,
// a framing error for a total below 4, "EOF" or "unexpected EOF" when the stream ends before
// or inside a frame. Nothing of a frame that failed is delivered.
std::tuple<size_t, uint16_t, platform::Error> ReadMessage(platform::io::Reader& conn, std::span<char> buf);

}  // namespace dhns

template <>
constexpr auto platform::json::fields<dhns::MessagePingPong>() {
    return std::tuple{json::field("msg", &dhns::MessagePingPong::Msg)};
}

template <>
constexpr auto platform::json::fields<dhns::MessageDhnsNewConn>() {
    return std::tuple{json::field("connId", &dhns::MessageDhnsNewConn::ConnID)};
}

template <>
constexpr auto platform::json::fields<dhns::Message>() {
    return std::tuple{json::field("type", &dhns::Message::Type), json::field("msg", &dhns::Message::Msg)};
}
