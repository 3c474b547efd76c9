/*
 * Turns control messages into frames on a byte stream and back. The total in the header counts its
 * own 4 bytes, so the writer adds them and the reader takes them off.
 */
#include "dhns/message.h"

#include <limits>

namespace dhns {
namespace {

constexpr size_t kHeaderSize = 4;

// Fills `buf` whole, repeating short reads.
platform::Error readFull(platform::io::Reader& conn, char* buf, size_t n) {
    // "EOF" means that not one byte arrived; a stream ending after some gives "unexpected EOF".
    size_t got = 0;
    while (got < n) {
        auto k = conn.read(buf + got, n - got);
        if (!k) return k.error();
        if (*k == 0) return platform::Error(got == 0 ? "EOF" : "unexpected EOF");
        got += *k;
    }
    return {};
}

// The unsigned casts keep bytes from 0x80 up from being sign-extended into the other half.
uint16_t le16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

void putLe16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}

}  // namespace

platform::Error writeFrame(platform::io::Writer& conn, uint16_t type, std::string_view payload) {
    if (payload.size() > std::numeric_limits<uint16_t>::max() - kHeaderSize)
        return platform::errorf("message of {} bytes does not fit a frame", payload.size());
    char header[kHeaderSize];
    // The 14-byte payload {"msg":"pong"} gives a total of 18, sent as 12 00 in hex.
    putLe16(header, static_cast<uint16_t>(payload.size() + kHeaderSize));
    putLe16(header + 2, type);
    if (auto err = conn.write(std::string_view(header, kHeaderSize))) return err;
    return conn.write(payload);
}

std::tuple<size_t, uint16_t, platform::Error> ReadMessage(platform::io::Reader& conn, std::span<char> buf) {
    if (auto err = readFull(conn, buf.data(), kHeaderSize)) return {0, 0, err};
    const uint16_t total = le16(buf.data());
    const uint16_t type = le16(buf.data() + 2);
    // With the 4096-byte buffer the largest total accepted is 4092, a payload of 4088 bytes.
    if (total > buf.size() - kHeaderSize) return {0, 0, platform::Error("size to max")};
    if (total < kHeaderSize) return {0, 0, platform::errorf("frame total {} is shorter than its header", total)};
    const size_t length = total - kHeaderSize;
    if (length == 0) return {0, type, {}};
    // The payload overwrites the header, whose two values have already been taken out.
    if (auto err = readFull(conn, buf.data(), length)) {
        if (err.message() == "EOF") err = platform::Error("unexpected EOF");
        return {0, type, err};
    }
    return {length, type, {}};
}

}  // namespace dhns
