// Tar is read through libarchive's readers (zip: zip_unpack.h); files are written here,
// never through its disk writer, which would trust the entries' names.
#include "filemanager/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "filemanager/archive_file.h"
#include "filemanager/file_system.h"
#include "filemanager/inflater.h"
#include "filemanager/request_path.h"
#include "filemanager/zip_unpack.h"
#include "platform/fd.h"

namespace filemanager {
namespace {

using platform::Error;

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

Error readError(struct archive* a) {
    const char* text = archive_error_string(a);
    return Error(text ? text : "archive: read failed");
}

// The entry's blocks as libarchive holds them, each written as it comes, so
// an entry cut short leaves exactly what was read. A hole in a sparse entry
// is skipped over and reads back as zeros.
Error copyEntry(struct archive* a, int fd, const std::string& path) {
    int64_t at = 0;
    int64_t end = 0;
    for (;;) {
        const void* block;
        size_t size;
        la_int64_t offset;
        int rc = archive_read_data_block(a, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK) return readError(a);
        if (offset != at && ::lseek(fd, offset, SEEK_SET) < 0) return pathError("seek", path, errno);
        if (Error e = platform::writeAll(fd, std::string_view(static_cast<const char*>(block), size)))
            return platform::errorf("write {}: {}", path, e.message());
        at = offset + static_cast<int64_t>(size);
        if (size > 0) end = at;
    }
    // An entry that ends in a hole.
    if (at > end && ::ftruncate(fd, at) != 0) return pathError("truncate", path, errno);
    return {};
}

// A tar reader, of an empty stream too.
int readTar(struct archive* a) {
    archive_read_support_format_empty(a);
    return archive_read_support_format_tar(a);
}

// The compressed stream is decompressed on a thread of its own while the
// request's thread writes the files, the two overlapping as tar -xz's and
// tar -xJ's two processes do. `fill` makes the next block there; an empty one
// ends the stream, an error ends it with that failure, which the tar reader
// gets where it would have met it. At most kBlocks blocks wait for the tar reader.
class AheadStream {
public:
    using Fill = std::function<Error(std::vector<char>& block)>;
    explicit AheadStream(Fill fill) : fill_(std::move(fill)), thread_([this] { decompress(); }) {}
    ~AheadStream() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    AheadStream(const AheadStream&) = delete;
    AheadStream& operator=(const AheadStream&) = delete;

    // The tar reader's read callback: the next block, 0 at the end, or the decompressor's failure.
    static la_ssize_t read(struct archive* tar, void* self, const void** block) {
        return static_cast<AheadStream*>(self)->next(tar, block);
    }

    // The decompressor's failure once the tar reader has met it, whatever
    // text the reader then made of it.
    Error told() {
        std::lock_guard lock(mutex_);
        return told_ ? Error(failure_) : Error();
    }

    // After the end of the tar archive: the rest of the stream read to its
    // end, so a failure there (a checksum, a cut) is not taken for success.
    Error rest() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
            if (ready_.empty()) return failure_.empty() ? Error() : Error(failure_);
            spare_.push_back(std::move(ready_.front()));
            ready_.pop_front();
            changed_.notify_all();
        }
    }

private:
    static constexpr size_t kBlocks = 8;

    la_ssize_t next(struct archive* tar, const void** block) {
        std::unique_lock lock(mutex_);
        // The block handed out last time is the tar reader's no longer.
        if (!current_.empty()) spare_.push_back(std::move(current_));
        current_.clear();
        changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
        if (ready_.empty()) {
            if (failure_.empty()) return 0;
            told_ = true;
            archive_set_error(tar, EIO, "%s", failure_.c_str());
            return ARCHIVE_FATAL;
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        *block = current_.data();
        return static_cast<la_ssize_t>(current_.size());
    }

    void decompress() {
        for (;;) {
            std::vector<char> block;
            {
                std::lock_guard lock(mutex_);
                if (!spare_.empty()) {
                    block = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Error failure = fill_(block);
            std::unique_lock lock(mutex_);
            if (failure || block.empty()) {
                failure_ = failure.message();
                ended_ = true;
                changed_.notify_all();
                return;
            }
            changed_.wait(lock, [&] { return stopped_ || ready_.size() < kBlocks; });
            if (stopped_) return;
            ready_.push_back(std::move(block));
            changed_.notify_all();
        }
    }

    Fill fill_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> ready_;
    std::vector<std::vector<char>> spare_;
    std::vector<char> current_;  // the tar reader's until its next read
    bool ended_ = false;
    bool stopped_ = false;
    bool told_ = false;  // the tar reader got the failure
    std::string failure_;
    std::thread thread_;  // last: it starts on the members above
};

// XZ blocks from libarchive's raw reader through its XZ filter, so the tar
// reader gets the data, and in the end the failure, that it would have got
// from that filter itself.
class XzFill {
public:
    explicit XzFill(struct archive* xz) : xz_(xz) {}

    Error operator()(std::vector<char>& block) {
        block.clear();
        int rc = ARCHIVE_OK;
        if (!started_) {
            started_ = true;
            archive_entry* entry;
            rc = archive_read_next_header(xz_, &entry);
        }
        const void* data = nullptr;
        size_t size = 0;
        la_int64_t offset;
        if (rc == ARCHIVE_OK) rc = archive_read_data_block(xz_, &data, &size, &offset);
        if (rc == ARCHIVE_EOF) return {};
        if (rc != ARCHIVE_OK) return readError(xz_);
        const char* bytes = static_cast<const char*>(data);
        block.assign(bytes, bytes + size);
        return {};
    }

private:
    struct archive* xz_;
    bool started_ = false;
};

// A gzip file, members one after another as gzip writes them, inflated by
// zlib, which checks each member's checksum and length. Failures are told as
// Go's gzip and flate readers tell them; what was inflated before one is
// handed over first.
class GzipFill {
public:
    explicit GzipFill(int fd) : file_(fd) {}

    // Whether the stream ended in bytes after a whole member that start no other.
    bool endsInOtherBytes() const { return otherBytes_; }

    Error operator()(std::vector<char>& block) {
        if (failure_) return failure_;
        if (!z_ && !(z_ = newInflater(16 + MAX_WBITS))) return Error("gzip: out of memory");
        block.resize(kBlock);
        z_->next_out = reinterpret_cast<Bytef*>(block.data());
        z_->avail_out = static_cast<uInt>(kBlock);
        Error failure = inflateInto();
        block.resize(kBlock - z_->avail_out);
        if (failure && !block.empty()) {
            failure_ = failure;
            return {};
        }
        return failure;
    }

private:
    static constexpr size_t kBlock = 64 << 10;

    // Fills the output room; stops early at the end of the file.
    Error inflateInto() {
        z_stream& z = *z_;
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                auto got = file_.read(in_.data(), in_.size());
                if (!got) return got.error();
                if (*got == 0) {
                    // The end of the file: a whole member before it, or nothing at all, as gzip reads it.
                    if (inMember_) return Error(kUnexpectedEof);
                    return members_ > 0 ? Error() : Error("gzip: invalid header");
                }
                z.next_in = reinterpret_cast<Bytef*>(in_.data());
                z.avail_in = static_cast<uInt>(*got);
            }
            inMember_ = true;
            int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                inMember_ = false;
                ++members_;
                if (inflateReset(&z) != Z_OK) return Error("gzip: reset failed");
                continue;
            }
            if (rc == Z_MEM_ERROR) return Error("gzip: out of memory");
            if (rc == Z_OK || rc == Z_BUF_ERROR) continue;
            // Bytes after a whole member that start no other: the end, if the tar archive has
            // ended before them (see endsInOtherBytes()); else a failure.
            otherBytes_ = members_ > 0 && z.total_out == 0 && badHeader();
            return dataError();
        }
        return {};
    }

    bool badHeader() const {
        std::string_view why = z_->msg ? z_->msg : "";
        return why == "incorrect header check" || why == "unknown compression method" ||
               why == "unknown header flags set" || why == "invalid window size";
    }

    Error dataError() const {
        std::string_view why = z_->msg ? z_->msg : "";
        if (badHeader()) return Error("gzip: invalid header");
        if (why == "incorrect data check" || why == "incorrect length check") return Error("gzip: invalid checksum");
        return flateCorrupt(z_->total_in);
    }

    platform::FdReader file_;
    Inflater z_;
    bool inMember_ = false;
    bool otherBytes_ = false;
    int members_ = 0;
    Error failure_;  // due after the block that came before it
    std::vector<char> in_ = std::vector<char>(kBlock);
};

// Names that an archive marks as UTF-8 reach us through the thread's locale:
// in the C locale a non-ASCII one would come out as no name at all.
class Utf8Names {
public:
    Utf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (utf8_) previous_ = ::uselocale(utf8_);
    }
    ~Utf8Names() {
        if (!utf8_) return;
        ::uselocale(previous_);
        ::freelocale(utf8_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

Error untar(struct archive* a, const std::string& destination) {
    archive_entry* entry;
    for (;;) {
        int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF) return {};
        // A damaged header is no entry to skip: the archive is broken there.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return readError(a);
        if (archive_entry_hardlink(entry)) continue;
        mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFDIR && type != AE_IFREG) continue;
        const char* name = archive_entry_pathname(entry);
        auto path = resolveRequestPath(destination, {name ? name : ""});
        if (!path) return path.error();
        if (type == AE_IFDIR) {
            if (Error e = mkdirAll(*path, 0755)) return e;
            continue;
        }
        if (Error e = mkdirAll(parentDir(*path), 0755)) return e;
        Error e = writeUnpackedFile(*path, archive_entry_perm(entry) & 0777,
                                    [&](int out) { return copyEntry(a, out, *path); });
        if (e) return e;
    }
}

// The tar archive in `stream` into `destination`, up to the archive's end;
// `notCompressed` is the failure due once the tar reader has accepted the stream.
Error untarStream(struct archive* tar, AheadStream& stream, const std::string& destination,
                  const Error& notCompressed) {
    if (archive_read_open(tar, &stream, nullptr, AheadStream::read, nullptr) != ARCHIVE_OK) {
        Error told = stream.told();
        return told ? told : readError(tar);
    }
    if (notCompressed) return notCompressed;
    if (Error e = untar(tar, destination)) {
        Error told = stream.told();
        return told ? told : e;
    }
    return {};
}

}  // namespace

Error unpackArchive(ArchiveKind kind, const std::string& archive, const std::string& destination) {
    // Only a regular file: a FIFO would hold the request for good.
    auto fd = openRegular(archive);
    if (!fd) return fd.error();
    if (kind == ArchiveKind::zip) return unpackZip(fd->get(), destination);
    Utf8Names names;
    std::unique_ptr<struct archive, ArchiveFree> tar(archive_read_new());
    if (readTar(tar.get()) != ARCHIVE_OK) return readError(tar.get());
    if (kind == ArchiveKind::tarGz) {
        GzipFill gzip(fd->get());
        AheadStream stream(std::ref(gzip));
        if (Error e = untarStream(tar.get(), stream, destination, {})) return e;
        // Bytes after the last member that start no other are ignored once the tar archive
        // has ended, as gzip ignores them.
        Error rest = stream.rest();
        return rest && gzip.endsInOtherBytes() ? Error() : rest;
    }
    // XZ: a raw reader, its format set rather than found by a look at the
    // data, so that any failure comes through its reads.
    std::unique_ptr<struct archive, ArchiveFree> compressed(archive_read_new());
    struct archive* xz = compressed.get();
    int rc = archive_read_support_filter_xz(xz);
    if (rc == ARCHIVE_OK) rc = archive_read_set_format(xz, ARCHIVE_FORMAT_RAW);
    if (rc != ARCHIVE_OK) return readError(xz);
    if (archive_read_open_fd(xz, fd->get(), 64 << 10) != ARCHIVE_OK) return readError(xz);
    // A stream that is not XZ comes through the raw reader as it is; the tar
    // reader's refusal of it at opening comes first.
    Error notXz = archive_filter_code(xz, 0) == ARCHIVE_FILTER_XZ ? Error() : Error("xz: invalid header");
    XzFill fill(xz);
    AheadStream stream(std::ref(fill));
    if (Error e = untarStream(tar.get(), stream, destination, notXz)) return e;
    return stream.rest();
}

}  // namespace filemanager
