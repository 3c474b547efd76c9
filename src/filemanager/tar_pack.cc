// The tar writer: headers and content are laid out here (tar_header.h);
// libarchive only compresses the stream, as one raw entry through its gzip
// or XZ filter, onto the archive's own descriptor.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>

#include "filemanager/archive_file.h"
#include "filemanager/archive_pack.h"
#include "filemanager/file_system.h"
#include "filemanager/tar_header.h"
#include "filemanager/tree_walk.h"
#include "filemanager/user_db.h"

namespace filemanager {
namespace {

using platform::Error;

constexpr size_t kTarBlock = 512;
constexpr size_t kTarChunk = 64 << 10;

struct WriterFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The compressor over the archive file, keeping why a write failed:
// libarchive itself says only "Write error".
class Compressor {
public:
    Compressor(int fd, const std::string& path) : fd_(fd), path_(path) {}

    Error open(TarCompression compression) {
        struct archive* w = a_.get();
        int rc = archive_write_set_format_raw(w);
        if (rc == ARCHIVE_OK && compression == TarCompression::gzip) {
            rc = archive_write_add_filter_gzip(w);
            if (rc == ARCHIVE_OK) rc = archive_write_set_filter_option(w, "gzip", "compression-level", "6");
        } else if (rc == ARCHIVE_OK) {
            rc = archive_write_add_filter_xz(w);
        }
        // The stream ends where the tar ends, not padded out to a 10 KiB record.
        if (rc == ARCHIVE_OK) rc = archive_write_set_bytes_in_last_block(w, 1);
        if (rc == ARCHIVE_OK) rc = archive_write_open2(w, this, nullptr, &Compressor::output, nullptr, nullptr);
        // The whole tar is the one entry of the raw format.
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_pathname(entry.get(), "tar");
        if (rc == ARCHIVE_OK) rc = archive_write_header(w, entry.get());
        return rc == ARCHIVE_OK ? Error() : failure();
    }

    Error write(std::string_view data) {
        while (!data.empty()) {
            la_ssize_t n = archive_write_data(a_.get(), data.data(), data.size());
            if (n <= 0) return failure();
            data.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }

    // The compressor's end.
    Error close() { return archive_write_close(a_.get()) == ARCHIVE_OK ? Error() : failure(); }

private:
    static la_ssize_t output(struct archive*, void* self, const void* data, size_t size) {
        auto* c = static_cast<Compressor*>(self);
        if (Error e = platform::writeAll(c->fd_, std::string_view(static_cast<const char*>(data), size))) {
            c->err_ = platform::errorf("write {}: {}", c->path_, e.message());
            return -1;
        }
        return static_cast<la_ssize_t>(size);
    }
    Error failure() const {
        if (err_) return err_;
        const char* text = archive_error_string(a_.get());
        return Error(text ? text : "archive: write failed");
    }

    int fd_;
    const std::string& path_;
    Error err_;
    // Last: freeing the writer after a failure still writes its end through `output`.
    std::unique_ptr<struct archive, WriterFree> a_{archive_write_new()};
};

// A name from the databases, or none (an id without a name is stored as the id alone).
std::string nameOrNone(const std::string& name, unsigned id) { return name == std::to_string(id) ? "" : name; }

char typeOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return '0';
        case S_IFLNK: return '2';
        case S_IFCHR: return '3';
        case S_IFBLK: return '4';
        case S_IFDIR: return '5';
        case S_IFIFO: return '6';
        default: return 0;
    }
}

// One job's writer: the header and copy buffers serve every entry.
class TarWriter {
public:
    TarWriter(Compressor& out) : out_(out), users_(UserDb::load()) {}

    Error add(const WalkEntry& e) {
        if (e.name == ".") return {};  // the file system root itself
        const char type = typeOf(e.st.st_mode);
        if (!type) return Error("archive/tar: sockets not supported");
        std::string target;
        if (type == '2') {
            target.resize(static_cast<size_t>(e.st.st_size) + 1);
            ssize_t n = ::readlink(e.path.c_str(), target.data(), target.size());
            if (n < 0) return pathError("readlink", e.path, errno);
            target.resize(static_cast<size_t>(n));
        }
        // A regular file is opened before its header goes out, so one that
        // cannot be read leaves no header without content behind.
        UniqueFd in;
        if (type == '0') {
            auto fd = openSame(e);
            if (!fd) return fd.error();
            in = std::move(*fd);
        }
        const std::string user = nameOrNone(users_.userName(e.st.st_uid), e.st.st_uid);
        const std::string group = nameOrNone(users_.groupName(e.st.st_gid), e.st.st_gid);
        TarHeader h;
        h.name = e.name;
        h.linkName = target;
        h.type = type;
        h.mode = e.st.st_mode & 07777;
        h.uid = e.st.st_uid;
        h.gid = e.st.st_gid;
        h.size = type == '0' ? e.st.st_size : 0;
        h.mtime = e.st.st_mtime;
        h.userName = user;
        h.groupName = group;
        if (type == '3' || type == '4') {
            h.devMajor = major(e.st.st_rdev);
            h.devMinor = minor(e.st.st_rdev);
        }
        header_.clear();
        appendTarHeader(header_, h);
        if (Error err = out_.write(header_)) return err;
        return in ? copy(in.get(), e) : Error();
    }

    // The two zero blocks that end the archive.
    Error finish() { return out_.write(std::string_view(kZeros, 2 * kTarBlock)); }

private:
    // The file the walk saw, opened for reading, or a refusal.
    static platform::Result<UniqueFd> openSame(const WalkEntry& e) {
        UniqueFd bare(::open(e.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!bare || ::fstat(bare.get(), &st) != 0) return platform::fail(pathError("open", e.path, errno));
        if (st.st_dev != e.st.st_dev || st.st_ino != e.st.st_ino)
            return platform::fail(pathError("open", e.path, EINVAL));
        return reopenRegular(bare.get(), st, e.path);
    }

    // Exactly the size the header declares, padded to a whole block: a file
    // that changed size meanwhile is an error.
    Error copy(int fd, const WalkEntry& e) {
        int64_t left = e.st.st_size;
        for (;;) {
            ssize_t n = ::read(fd, buf_.get(), kTarChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return pathError("read", e.path, errno);
            if (n == 0) break;
            if (n > left) return changedSize(e);
            if (Error err = out_.write(std::string_view(buf_.get(), static_cast<size_t>(n)))) return err;
            left -= n;
        }
        if (left != 0) return changedSize(e);
        size_t pad = (kTarBlock - static_cast<size_t>(e.st.st_size) % kTarBlock) % kTarBlock;
        return out_.write(std::string_view(kZeros, pad));
    }
    static Error changedSize(const WalkEntry& e) {
        return platform::errorf("archive/tar: {} changed size while packed", e.path);
    }

    static constexpr char kZeros[2 * kTarBlock] = {};
    Compressor& out_;
    const UserDb users_;
    std::string header_;
    std::unique_ptr<char[]> buf_ = std::make_unique_for_overwrite<char[]>(kTarChunk);
};

}  // namespace

Error compressToTar(const std::vector<std::string>& sources, const std::string& archive, TarCompression compression) {
    if (Error e = checkPackTarget(sources, archive)) return e;
    return replaceRegularFile(archive, 0666, [&](int fd, const struct stat& self) -> Error {
        Compressor out(fd, archive);
        if (Error e = out.open(compression)) return e;
        TarWriter tar(out);
        if (Error e = walkSources(sources, self, [&](const WalkEntry& e) { return tar.add(e); })) return e;
        if (Error e = tar.finish()) return e;
        return out.close();
    });
}

}  // namespace filemanager
