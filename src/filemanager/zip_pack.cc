// The zip writer: zlib deflates, minizip lays out the archive, over the
// archive's own descriptor.
#include <fcntl.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "filemanager/archive_file.h"
#include "filemanager/archive_pack.h"
#include "filemanager/file_system.h"
#include "filemanager/tree_walk.h"
#include "platform/utf8.h"

namespace filemanager {
namespace {

using platform::Error;

constexpr size_t kZipChunk = 64 << 10;

// The archive file behind a 4,096-byte buffer, as minizip's stream. The
// descriptor is ours (close-on-exec); minizip only writes, tells and seeks.
// Writes go to the stream's own position (pwrite), so telling and seeking,
// which minizip does for every entry, cost no system call.
struct ZipStream {
    int fd;
    char buf[4096];
    size_t used = 0;
    uint64_t at = 0;  // where the buffer's first byte goes
    Error err;        // the first failed call's

    bool put(const char* p, size_t n) {
        while (!err && n > 0) {
            ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                err = Error(platform::errnoText(errno));
                break;
            }
            p += w;
            n -= static_cast<size_t>(w);
            at += static_cast<uint64_t>(w);
        }
        return !err;
    }
    bool flush() {
        bool ok = put(buf, used);
        used = 0;
        return ok;
    }

    static ZipStream& of(voidpf stream) { return *static_cast<ZipStream*>(stream); }
    static voidpf open(voidpf opaque, const void*, int) { return opaque; }
    static uLong read(voidpf, voidpf, void*, uLong) { return 0; }
    static uLong write(voidpf, voidpf stream, const void* data, uLong size) {
        ZipStream& s = of(stream);
        const char* p = static_cast<const char*>(data);
        for (uLong left = size; left > 0;) {
            if (s.used == sizeof s.buf && !s.flush()) return size - left;
            // As a buffered writer does: what would fill the buffer from empty goes straight out.
            if (s.used == 0 && left >= sizeof s.buf) return s.put(p, left) ? size : 0;
            size_t n = std::min<size_t>(left, sizeof s.buf - s.used);
            std::memcpy(s.buf + s.used, p, n);
            s.used += n;
            p += n;
            left -= n;
        }
        return size;
    }
    static ZPOS64_T tell(voidpf, voidpf stream) {
        ZipStream& s = of(stream);
        return s.at + s.used;
    }
    // A new archive is only ever sought within what was written (back to a
    // local header, then on); minizip seeks from the end only to append.
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        ZipStream& s = of(stream);
        if (origin == ZLIB_FILEFUNC_SEEK_END || !s.flush()) return -1;
        s.at = origin == ZLIB_FILEFUNC_SEEK_SET ? offset : s.at + offset;
        return 0;
    }
    static int close(voidpf, voidpf stream) { return of(stream).flush() ? 0 : -1; }
    static int error(voidpf, voidpf stream) { return of(stream).err ? 1 : 0; }
};

// Whether the name needs the UTF-8 flag: valid UTF-8 holding a character
// that plain ASCII zip readers would take otherwise (as Go decides it).
bool needsUtf8Flag(std::string_view name) {
    bool require = false;
    while (!name.empty()) {
        auto decoded = platform::utf8::decodeRune(name);
        if (platform::utf8::badByte(decoded)) return false;
        char32_t r = decoded.first;
        require = require || r < 0x20 || r > 0x7d || r == 0x5c;
        name.remove_prefix(decoded.second);
    }
    return require;
}

// A failed minizip call: the write under it that failed, or minizip's code.
Error zipFailure(const ZipStream& stream, const std::string& archive, int code) {
    if (stream.err) return platform::errorf("write {}: {}", archive, stream.err.message());
    return platform::errorf("zip: error {} writing {}", code, archive);
}

struct DeflaterEnd {
    void operator()(z_stream* z) const {
        deflateEnd(z);
        delete z;
    }
};

// One job's entries. Each is deflated here, with one compressor reset
// between entries and one pair of buffers, and handed to minizip as raw
// data with its checksum and size: minizip writes headers and directory.
class ZipWriter {
public:
    ZipWriter(zipFile zip, ZipStream& stream, const std::string& archive)
        : zip_(zip), stream_(stream), archive_(archive) {}

    Error failure(int code = ZIP_ERRNO) const { return zipFailure(stream_, archive_, code); }

    Error addFile(const std::string& name, int fd, const struct stat& st, const std::string& path) {
        if (Error e = resetDeflater()) return e;
        zip_fileinfo info{};
        // No time: minizip turns a zero date into 1 January, unless the month wraps to zero.
        info.tmz_date.tm_mon = static_cast<uInt>(-1);
        constexpr uLong kUtf8Flag = 0x800;
        constexpr uLong kMadeByVersion = 20;
        int zip64 = st.st_size >= 0xffffffffLL ? 1 : 0;
        int rc = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                         kMadeByVersion, needsUtf8Flag(name) ? kUtf8Flag : 0, zip64);
        if (rc != ZIP_OK) return failure(rc);
        uLong crc = crc32(0, nullptr, 0);
        ZPOS64_T size = 0;
        for (;;) {
            ssize_t n = ::read(fd, in_.get(), kZipChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return pathError("read", path, errno);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(in_.get()), static_cast<uInt>(n));
            size += static_cast<ZPOS64_T>(n);
            if (Error e = deflateInput(static_cast<size_t>(n), n == 0 ? Z_FINISH : Z_NO_FLUSH)) return e;
            if (n == 0) break;
        }
        if ((rc = zipCloseFileInZipRaw64(zip_, size, crc)) != ZIP_OK) return failure(rc);
        return {};
    }

private:
    Error resetDeflater() {
        if (deflater_) return deflateReset(deflater_.get()) == Z_OK ? Error() : Error("zip: deflate reset failed");
        auto z = std::make_unique<z_stream>();
        if (deflateInit2(z.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Error("zip: out of memory");
        deflater_.reset(z.release());
        return {};
    }

    // `n` bytes of the input buffer through the compressor into the entry.
    Error deflateInput(size_t n, int flush) {
        z_stream& z = *deflater_;
        z.next_in = reinterpret_cast<Bytef*>(in_.get());
        z.avail_in = static_cast<uInt>(n);
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(out_.get());
            z.avail_out = static_cast<uInt>(kZipChunk);
            int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) return Error("zip: deflate failed");
            auto produced = static_cast<unsigned>(kZipChunk - z.avail_out);
            if (produced > 0 && zipWriteInFileInZip(zip_, out_.get(), produced) != ZIP_OK) return failure();
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0) return {};
        }
    }

    zipFile zip_;
    ZipStream& stream_;
    const std::string& archive_;
    std::unique_ptr<z_stream, DeflaterEnd> deflater_;
    std::unique_ptr<char[]> in_ = std::make_unique_for_overwrite<char[]>(kZipChunk);
    std::unique_ptr<char[]> out_ = std::make_unique_for_overwrite<char[]>(kZipChunk);
};

}  // namespace

Error compressToZip(const std::vector<std::string>& sources, const std::string& archive) {
    if (Error e = checkPackTarget(sources, archive)) return e;
    return replaceRegularFile(archive, 0666, [&](int fd, const struct stat& self) -> Error {
        ZipStream stream{fd};
        zlib_filefunc64_def io{&ZipStream::open, &ZipStream::read,  &ZipStream::write, &ZipStream::tell,
                               &ZipStream::seek, &ZipStream::close, &ZipStream::error, &stream};
        zipFile zip = zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
        if (!zip) return zipFailure(stream, archive, ZIP_ERRNO);
        ZipWriter writer(zip, stream, archive);

        Error err = walkSources(sources, self, [&](const WalkEntry& e) -> Error {
            if (S_ISDIR(e.st.st_mode)) return {};
            struct stat st;
            auto bare = openPath(e.path, st);  // a link is followed
            if (!bare) return bare.error();
            if (S_ISDIR(st.st_mode)) return pathError("read", e.path, EISDIR);
            if (!S_ISREG(st.st_mode)) return {};
            if (st.st_dev == self.st_dev && st.st_ino == self.st_ino) return {};  // a link to the archive itself
            auto in = reopenRegular(bare->get(), st, e.path);
            if (!in) return in.error();
            return writer.addFile(e.name, in->get(), st, e.path);
        });
        // Also after a failure, which discards the file: it frees minizip's state.
        int rc = zipClose(zip, nullptr);
        if (!err && rc != ZIP_OK) err = writer.failure(rc);
        return err;
    });
}

}  // namespace filemanager
