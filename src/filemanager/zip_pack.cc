// The zip writer, on minizip over the archive's own descriptor.
#include <fcntl.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstring>

#include "filemanager/archive_file.h"
#include "filemanager/archive_pack.h"
#include "filemanager/file_system.h"
#include "filemanager/tree_walk.h"
#include "platform/utf8.h"

namespace filemanager {
namespace {

using platform::Error;

// The archive file behind a 4,096-byte buffer, as minizip's stream. The
// descriptor is ours (close-on-exec); minizip only writes, tells and seeks.
struct ZipStream {
    int fd;
    char buf[4096];
    size_t used = 0;
    Error err;  // the first failed call's

    bool flush() {
        if (!err && used > 0) err = platform::writeAll(fd, std::string_view(buf, used));
        used = 0;
        return !err;
    }

    static ZipStream& of(voidpf stream) { return *static_cast<ZipStream*>(stream); }
    static voidpf open(voidpf opaque, const void*, int) { return opaque; }
    static uLong read(voidpf, voidpf, void*, uLong) { return 0; }
    static uLong write(voidpf, voidpf stream, const void* data, uLong size) {
        ZipStream& s = of(stream);
        const char* p = static_cast<const char*>(data);
        for (uLong left = size; left > 0;) {
            if (s.used == sizeof s.buf && !s.flush()) return size - left;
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
        off_t at = ::lseek(s.fd, 0, SEEK_CUR);
        return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at) + s.used;
    }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        ZipStream& s = of(stream);
        if (!s.flush()) return -1;
        int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                     : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                        : SEEK_CUR;
        if (::lseek(s.fd, static_cast<off_t>(offset), whence) < 0) {
            s.err = Error(platform::errnoText(errno));
            return -1;
        }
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

class ZipWriter : public platform::io::Writer {
public:
    ZipWriter(zipFile zip, ZipStream& stream, const std::string& archive)
        : zip_(zip), stream_(stream), archive_(archive) {}

    Error write(std::string_view data) override {
        while (!data.empty()) {
            auto n = static_cast<unsigned>(std::min<size_t>(data.size(), 1u << 30));
            if (zipWriteInFileInZip(zip_, data.data(), n) != ZIP_OK) return failure();
            data.remove_prefix(n);
        }
        return {};
    }

    Error failure(int code = ZIP_ERRNO) const { return zipFailure(stream_, archive_, code); }

    Error addFile(const std::string& name, int fd, const struct stat& st) {
        zip_fileinfo info{};
        // No time: minizip turns a zero date into 1 January, unless the month wraps to zero.
        info.tmz_date.tm_mon = static_cast<uInt>(-1);
        constexpr uLong kUtf8Flag = 0x800;
        constexpr uLong kMadeByVersion = 20;
        int zip64 = st.st_size >= 0xffffffffLL ? 1 : 0;
        int rc = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                         kMadeByVersion, needsUtf8Flag(name) ? kUtf8Flag : 0, zip64);
        if (rc != ZIP_OK) return failure(rc);
        platform::FdReader reader(fd);
        auto copied = copyInto(reader, *this);
        if (!copied) return copied.error();
        if ((rc = zipCloseFileInZip(zip_)) != ZIP_OK) return failure(rc);
        return {};
    }

private:
    zipFile zip_;
    ZipStream& stream_;
    const std::string& archive_;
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
            return writer.addFile(e.name, in->get(), st);
        });
        // Also after a failure, which discards the file: it frees minizip's state.
        int rc = zipClose(zip, nullptr);
        if (!err && rc != ZIP_OK) err = writer.failure(rc);
        return err;
    });
}

}  // namespace filemanager
