#include "filemanager/tar_header.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace filemanager {
namespace {

constexpr size_t kHeaderBlock = 512;
constexpr size_t kNameSize = 100;
constexpr size_t kPrefixSize = 155;
constexpr size_t kOwnerSize = 32;

// Field offsets of the ustar layout.
enum Offset : size_t {
    kName = 0,
    kMode = 100,
    kUid = 108,
    kGid = 116,
    kSize = 124,
    kMtime = 136,
    kChecksum = 148,
    kType = 156,
    kLinkName = 157,
    kMagic = 257,
    kUserName = 265,
    kGroupName = 297,
    kDevMajor = 329,
    kDevMinor = 337,
    kPrefix = 345,
};

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether `value` fits an octal field of `width` bytes (digits and a NUL).
bool fitsOctal(int64_t value, size_t width) { return value >= 0 && value < (int64_t{1} << (3 * (width - 1))); }

void putOctal(char* field, size_t width, int64_t value) {
    if (!fitsOctal(value, width)) value = 0;  // given in the extended header instead
    auto v = static_cast<uint64_t>(value);
    field[width - 1] = '\0';
    for (size_t i = width - 1; i-- > 0; v >>= 3) field[i] = static_cast<char>('0' + (v & 7));
}

// Text as far as the field holds it, its non-ASCII bytes left out (the
// extended header has the whole text).
void putText(char* field, size_t width, std::string_view text) {
    size_t n = 0;
    for (char c : text) {
        if (n == width) break;
        if (static_cast<unsigned char>(c) < 0x80) field[n++] = c;
    }
}

// A name longer than the name field, split at a slash into prefix and name.
bool splitName(std::string_view name, std::string_view& prefix, std::string_view& rest) {
    if (name.size() <= kNameSize || !isAscii(name)) return false;
    size_t length = std::min(name.size(), kPrefixSize + 1);
    if (length == name.size() && name.back() == '/') --length;
    size_t slash = name.substr(0, length).rfind('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    if (name.size() - slash - 1 > kNameSize || slash + 1 == name.size() || slash > kPrefixSize) return false;
    prefix = name.substr(0, slash);
    rest = name.substr(slash + 1);
    return true;
}

// One "length key=value\n" record; the length counts itself.
void appendRecord(std::string& out, std::string_view key, std::string_view value) {
    size_t body = key.size() + value.size() + 3;  // the space, "=" and the line feed
    size_t length = body + 1;
    while (fmt::formatted_size("{}", length) + body != length) length = fmt::formatted_size("{}", length) + body;
    fmt::format_to(std::back_inserter(out), "{} {}={}\n", length, key, value);
}

void appendBlock(std::string& out, char type, std::string_view name, std::string_view prefix, const TarHeader& h) {
    size_t at = out.size();
    out.resize(at + kHeaderBlock, '\0');
    char* b = out.data() + at;
    putText(b + kName, kNameSize, name);
    putOctal(b + kMode, 8, h.mode);
    putOctal(b + kUid, 8, h.uid);
    putOctal(b + kGid, 8, h.gid);
    putOctal(b + kSize, 12, h.size);
    putOctal(b + kMtime, 12, h.mtime);
    b[kType] = type;
    putText(b + kLinkName, kNameSize, h.linkName);
    std::memcpy(b + kMagic, "ustar\0" "00", 8);
    putText(b + kUserName, kOwnerSize, h.userName);
    putText(b + kGroupName, kOwnerSize, h.groupName);
    putOctal(b + kDevMajor, 8, h.devMajor);
    putOctal(b + kDevMinor, 8, h.devMinor);
    putText(b + kPrefix, kPrefixSize, prefix);
    // The checksum counts its own field as spaces: six digits, a NUL and a space.
    std::memset(b + kChecksum, ' ', 8);
    unsigned sum = 0;
    for (size_t i = 0; i < kHeaderBlock; ++i) sum += static_cast<unsigned char>(b[i]);
    putOctal(b + kChecksum, 7, sum);
    b[kChecksum + 7] = ' ';
}

}  // namespace

void appendTarHeader(std::string& out, const TarHeader& h) {
    std::string_view prefix;
    std::string_view name = h.name;
    const bool nameFits = (h.name.size() <= kNameSize && isAscii(h.name)) || splitName(h.name, prefix, name);
    std::string records;
    if (!nameFits) appendRecord(records, "path", h.name);
    if (h.linkName.size() > kNameSize || !isAscii(h.linkName)) appendRecord(records, "linkpath", h.linkName);
    if (h.userName.size() > kOwnerSize || !isAscii(h.userName)) appendRecord(records, "uname", h.userName);
    if (h.groupName.size() > kOwnerSize || !isAscii(h.groupName)) appendRecord(records, "gname", h.groupName);
    if (!fitsOctal(h.uid, 8)) appendRecord(records, "uid", fmt::format("{}", h.uid));
    if (!fitsOctal(h.gid, 8)) appendRecord(records, "gid", fmt::format("{}", h.gid));
    if (!fitsOctal(h.size, 12)) appendRecord(records, "size", fmt::format("{}", h.size));
    if (!fitsOctal(h.mtime, 12)) appendRecord(records, "mtime", fmt::format("{}", h.mtime));
    if (!records.empty()) {
        // The extended header's own name: "PaxHeaders.0/" before the entry's last element.
        std::string_view full = h.name;
        size_t slash = full.rfind('/');
        std::string paxName = slash == std::string_view::npos
                                  ? fmt::format("PaxHeaders.0/{}", full)
                                  : fmt::format("{}/PaxHeaders.0/{}", full.substr(0, slash), full.substr(slash + 1));
        TarHeader pax;
        pax.mode = 0644;
        pax.size = static_cast<int64_t>(records.size());
        pax.mtime = fitsOctal(h.mtime, 12) ? h.mtime : 0;
        appendBlock(out, 'x', paxName, {}, pax);
        out += records;
        out.resize(out.size() + (kHeaderBlock - records.size() % kHeaderBlock) % kHeaderBlock, '\0');
    }
    appendBlock(out, h.type, name, prefix, h);
}

}  // namespace filemanager
