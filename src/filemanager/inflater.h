// zlib's inflater as the archive readers hold it, and the failures they tell
// as Go's readers tell them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "platform/error.h"

namespace filemanager {

inline constexpr const char* kUnexpectedEof = "unexpected EOF";

struct InflaterEnd {
    void operator()(z_stream* z) const {
        inflateEnd(z);
        delete z;
    }
};
using Inflater = std::unique_ptr<z_stream, InflaterEnd>;

// An inflater for zlib's `windowBits` (-MAX_WBITS: raw Deflate, 16 + MAX_WBITS:
// gzip); null when there is no memory for it.
inline Inflater newInflater(int windowBits) {
    auto z = std::make_unique<z_stream>();
    if (inflateInit2(z.get(), windowBits) != Z_OK) return nullptr;
    return Inflater(z.release());
}

// Deflate data that no inflater can read, found `offset` bytes into it.
inline platform::Error flateCorrupt(uint64_t offset) {
    return platform::errorf("flate: corrupt input before offset {}", offset);
}

}  // namespace filemanager
