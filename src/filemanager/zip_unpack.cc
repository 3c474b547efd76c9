/*
 * Unpacks a zip archive from an open descriptor in two layers: minizip walks the central directory
 * and finds where each entry's data begins, and the code here then reads, inflates and checks that
 * data. Both layers read the one descriptor at explicit offsets, so neither loses the other's
 * place. An entry's name is resolved against the destination first; then it becomes a directory or
 * a file. The first error returned ends the run, and nothing here removes the entries unpacked
 * before it. Buffers and inflater pass from entry to entry, so entries are handled strictly one
 * after another.
 */
#include "filemanager/zip_unpack.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filemanager/archive_file.h"
#include "filemanager/file_system.h"
#include "filemanager/inflater.h"
#include "filemanager/request_path.h"
#include "platform/fd.h"

namespace filemanager {
namespace {

using platform::Error;

const char* const kNotZip = "zip: not a valid zip file";
constexpr size_t kUnzipChunk = 64 << 10;

// The archive's descriptor as minizip's stream, read through one window:
// minizip reads the directory's fields a byte at a time.
struct ZipSource {
    int fd;
    uint64_t size;
    uint64_t pos = 0;
    std::vector<char> window = std::vector<char>(kUnzipChunk);
    // The window holds file bytes from windowAt up to, not including, windowAt + windowSize; a
    // size of 0 sends the first read to the descriptor.
    uint64_t windowAt = 0;
    size_t windowSize = 0;
    int err = 0;  // errno of the first failed read

    static ZipSource& of(voidpf stream) { return *static_cast<ZipSource*>(stream); }
    // The opaque pointer is the source itself, so it doubles as the stream handle that the other
    // callbacks receive.
    static voidpf open(voidpf opaque, const void*, int) { return opaque; }
    // Returns fewer than n bytes both at the end of the file and after a failed read; only err
    // tells the two apart.
    static uLong read(voidpf, voidpf stream, void* buf, uLong n) {
        ZipSource& s = of(stream);
        auto* out = static_cast<char*>(buf);
        uLong done = 0;
        while (done < n) {
            // A request may straddle two windows: with bytes 0 to 65535 held and pos at 65530, a
            // read of 10 copies 6, refills at 65536 and copies the other 4.
            if (s.pos >= s.windowAt && s.pos < s.windowAt + s.windowSize) {
                size_t from = static_cast<size_t>(s.pos - s.windowAt);
                size_t take = std::min<size_t>(n - done, s.windowSize - from);
                std::memcpy(out + done, s.window.data() + from, take);
                done += take;
                s.pos += take;
                continue;
            }
            ssize_t got = ::pread(s.fd, s.window.data(), s.window.size(), static_cast<off_t>(s.pos));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got < 0 && !s.err) s.err = errno;
                break;
            }
            s.windowAt = s.pos;
            s.windowSize = static_cast<size_t>(got);
        }
        return done;
    }
    static uLong write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) { return of(stream).pos; }
    // Moves the position without any I/O and keeps the window, so a seek that lands inside it
    // costs no new read.
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        ZipSource& s = of(stream);
        s.pos = origin == ZLIB_FILEFUNC_SEEK_SET ? offset
                : origin == ZLIB_FILEFUNC_SEEK_END ? s.size + offset
                                                   : s.pos + offset;
        return 0;
    }
    // The descriptor belongs to the caller of unpackZip, so it stays open when minizip closes its
    // stream.
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf stream) { return of(stream).err != 0; }
};

// A directory by its name or, as the system that made it writes them, by its attributes.
bool isDirectory(const unz_file_info64& info, std::string_view name) {
    if (name.ends_with('/')) return true;
    switch (info.version >> 8) {
        case 3:   // Unix
        case 19:  // macOS
            // The upper 16 bits hold the Unix mode: 0x41ED0000 gives 0x41ED, octal 040755, whose
            // type bits are S_IFDIR.
            return ((info.external_fa >> 16) & S_IFMT) == S_IFDIR;
        case 0:   // FAT
        case 11:  // NTFS
        case 14:  // VFAT
            return (info.external_fa & 0x10) != 0;
        default:
            return false;
    }
}

// Serves one archive and one run. It keeps only a reference to the destination string, which must
// outlive it.
class ZipUnpacker {
public:
    ZipUnpacker(int fd, uint64_t size, const std::string& destination) : source_{fd, size}, destination_(destination) {}

    Error run() {
        zlib_filefunc64_def io{&ZipSource::open, &ZipSource::read,  &ZipSource::write, &ZipSource::tell,
                               &ZipSource::seek, &ZipSource::close, &ZipSource::error, &source_};
        std::unique_ptr<void, decltype(&unzClose)> zip(unzOpen2_64("", &io), &unzClose);
        // minizip fails alike for an empty archive, a broken one and an unreadable one: the first
        // is a success with nothing to do, the other two are told apart by sourceError.
        if (!zip) return holdsNoEntries() ? Error() : sourceError(kNotZip);
        unz_global_info64 global;
        if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return sourceError(kNotZip);
        if (global.number_entry == 0) return {};  // minizip would read the end record as an entry
        for (int rc = unzGoToFirstFile(zip.get()); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip.get())) {
            if (rc != UNZ_OK) return sourceError(kNotZip);
            if (Error e = unpackEntry(zip.get())) return e;
        }
        return {};
    }

private:
    // A zip of no entries is its end record alone, which minizip does not
    // find at the very start of a file.
    bool holdsNoEntries() const {
        char head[4];
        // A failed read or a file shorter than four bytes counts as no match, so the caller goes
        // on to report its error.
        return ::pread(source_.fd, head, sizeof head, 0) == sizeof head && std::string_view(head, 4) == "PK\x05\x06";
    }

    // minizip turns a failed read into a format error, so the saved errno takes precedence over
    // the given text.
    Error sourceError(const char* otherwise) const {
        return source_.err ? Error(platform::errnoText(source_.err)) : Error(otherwise);
    }

    Error unpackEntry(unzFile zip) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name_.data(), name_.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return sourceError(kNotZip);
        // The length comes from the entry's record and not from a terminator, so a zero byte
        // inside a name does not cut it short.
        std::string_view name(name_.data(), std::min<size_t>(info.size_filename, name_.size()));
        // A name that cannot be resolved stops the whole archive, before anything is created for
        // this entry.
        auto path = resolveRequestPath(destination_, {name});
        if (!path) return path.error();
        if (isDirectory(info, name)) {
            (void)mkdirAll(*path, 0755);
            return {};
        }
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            return Error("zip: unsupported compression algorithm");
        // Raw: minizip checks the local header and says where the content starts; the rest is ours.
        if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) return sourceError(kNotZip);
        // Must be asked while the entry is open, as closing it frees the state that the position
        // comes from.
        uint64_t start = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        (void)mkdirAll(parentDir(*path), 0755);  // a failure shows as the file's
        return writeUnpackedFile(*path, 0666, [&](int out) { return copy(out, *path, start, info); });
    }

    // The content at `at` into `out`: as much as was read stays written when
    // a later part fails, and the size and checksum are the entry's.
    Error copy(int out, const std::string& path, uint64_t at, const unz_file_info64& info) {
        const bool deflated = info.compression_method == Z_DEFLATED;
        // The inflater still carries the state of the previous deflated entry and must start
        // afresh.
        if (deflated) {
            if (Error e = resetInflater()) return e;
        }
        uint64_t left = info.compressed_size;
        uint64_t size = 0;
        uLong crc = crc32(0, nullptr, 0);
        bool ended = false;
        auto emit = [&](const char* data, size_t n) -> Error {
            // size never exceeds the declared size, so the subtraction cannot wrap. With 100 bytes
            // declared and 90 written, a piece of 11 is refused before any of it reaches the file.
            if (n > info.uncompressed_size - size) return Error(kNotZip);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
            size += n;
            if (Error e = platform::writeAll(out, std::string_view(data, n)))
                return platform::errorf("write {}: {}", path, e.message());
            return {};
        };
        // A deflate stream may end before the entry's compressed bytes do; what is left over is
        // not read.
        while (left > 0 && !ended) {
            // An entry of 100000 compressed bytes is asked for as 65536 and then at most 34464, so
            // reading stops short of the next entry's bytes.
            auto got = platform::readAt(source_.fd, in_.data(), std::min<uint64_t>(left, in_.size()), static_cast<off_t>(at));
            if (!got) return got.error();
            if (*got == 0) return Error(kUnexpectedEof);
            at += *got;
            left -= *got;
            if (!deflated) {
                if (Error e = emit(in_.data(), *got)) return e;
                continue;
            }
            z_stream& z = *inflater_;
            z.next_in = reinterpret_cast<Bytef*>(in_.data());
            z.avail_in = static_cast<uInt>(*got);
            // One input piece can inflate to many output buffers. A completely filled buffer means
            // that more output may be waiting even with the input used up, so the loop goes round
            // again.
            do {
                z.next_out = reinterpret_cast<Bytef*>(out_.data());
                z.avail_out = static_cast<uInt>(out_.size());
                int rc = inflate(&z, Z_NO_FLUSH);
                if (rc == Z_STREAM_END) {
                    ended = true;
                } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                    return flateCorrupt(z.total_in);
                }
                if (Error e = emit(out_.data(), out_.size() - z.avail_out)) return e;
            } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
        }
        // Stored data has no end marker, so only its size is checked; deflated data must also have
        // reached its end. Testing this before the checksum reports a short entry as cut off, not
        // as corrupt.
        if ((deflated && !ended) || size != info.uncompressed_size) return Error(kUnexpectedEof);
        if (crc != info.crc) return Error("zip: checksum error");
        return {};
    }

    Error resetInflater() {
        if (inflater_) return inflateReset(inflater_.get()) == Z_OK ? Error() : Error("flate: reset failed");
        // Negative window bits select raw deflate, the form zip uses, without zlib's header and
        // trailer.
        inflater_ = newInflater(-MAX_WBITS);
        return inflater_ ? Error() : Error("flate: out of memory");
    }

    ZipSource source_;
    const std::string& destination_;
    Inflater inflater_;
    std::vector<char> name_ = std::vector<char>(1 << 16);  // the longest name a zip can hold
    std::vector<char> in_ = std::vector<char>(kUnzipChunk);
    std::vector<char> out_ = std::vector<char>(kUnzipChunk);
};

}  // namespace

Error unpackZip(int fd, const std::string& destination) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return Error(platform::errnoText(errno));
    // The size serves only seeks counted from the end of the file.
    return ZipUnpacker(fd, static_cast<uint64_t>(st.st_size), destination).run();
}

}  // namespace filemanager
