// Tar is read through libarchive's readers (zip: zip_unpack.h); files are written here,
// never through its disk writer, which would trust the entries' names.
#include "filemanager/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "filemanager/archive_file.h"
#include "filemanager/file_system.h"
#include "filemanager/request_path.h"
#include "filemanager/zip_unpack.h"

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

// Without a compressor that recognised the stream libarchive reads it as it
// is; the name promised one, so that is the compressor's refusal.
Error checkCompressor(struct archive* a, ArchiveKind kind) {
    if (kind == ArchiveKind::tarGz && archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP)
        return Error("gzip: invalid header");
    if (kind == ArchiveKind::tarXz && archive_filter_code(a, 0) != ARCHIVE_FILTER_XZ)
        return Error("xz: invalid header");
    return {};
}

// XZ is decompressed on a thread of its own while the request's thread writes
// the files, the two overlapping as tar -xJ's two processes do. The
// decompressor is libarchive's raw reader through its XZ filter, so the tar
// reader gets the blocks, and in the end the failure, that it would have got
// from that filter itself. At most kBlocks blocks wait for the tar reader.
class XzStream {
public:
    explicit XzStream(struct archive* xz) : xz_(xz), thread_([this] { decompress(); }) {}
    ~XzStream() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    XzStream(const XzStream&) = delete;
    XzStream& operator=(const XzStream&) = delete;

    // The tar reader's read callback: the next block, 0 at the end, or the decompressor's failure.
    static la_ssize_t read(struct archive* tar, void* self, const void** block) {
        return static_cast<XzStream*>(self)->next(tar, block);
    }

private:
    static constexpr size_t kBlocks = 8;  // of the filter's 64 KiB

    la_ssize_t next(struct archive* tar, const void** block) {
        std::unique_lock lock(mutex_);
        // The block handed out last time is the tar reader's no longer.
        if (!current_.empty()) spare_.push_back(std::move(current_));
        current_.clear();
        changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
        if (ready_.empty()) {
            if (failure_.empty()) return 0;
            archive_set_error(tar, failureCode_, "%s", failure_.c_str());
            return ARCHIVE_FATAL;
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        *block = current_.data();
        return static_cast<la_ssize_t>(current_.size());
    }

    void decompress() {
        archive_entry* entry;
        int rc = archive_read_next_header(xz_, &entry);
        for (;;) {
            const void* data = nullptr;
            size_t size = 0;
            la_int64_t offset;
            if (rc == ARCHIVE_OK) rc = archive_read_data_block(xz_, &data, &size, &offset);
            std::unique_lock lock(mutex_);
            if (rc != ARCHIVE_OK) {
                if (rc != ARCHIVE_EOF) {
                    const char* text = archive_error_string(xz_);
                    failure_ = text ? text : "archive: read failed";
                    failureCode_ = archive_errno(xz_);
                }
                ended_ = true;
                changed_.notify_all();
                return;
            }
            changed_.wait(lock, [&] { return stopped_ || ready_.size() < kBlocks; });
            if (stopped_) return;
            std::vector<char> copy;
            if (!spare_.empty()) {
                copy = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            const char* bytes = static_cast<const char*>(data);
            copy.assign(bytes, bytes + size);
            lock.lock();
            ready_.push_back(std::move(copy));
            changed_.notify_all();
        }
    }

    struct archive* xz_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> ready_;
    std::vector<std::vector<char>> spare_;
    std::vector<char> current_;  // the tar reader's until its next read
    bool ended_ = false;
    bool stopped_ = false;
    std::string failure_;
    int failureCode_ = 0;
    std::thread thread_;  // last: it starts on the members above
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
        if (rc < ARCHIVE_WARN) return readError(a);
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

}  // namespace

Error unpackArchive(ArchiveKind kind, const std::string& archive, const std::string& destination) {
    // Only a regular file: a FIFO would hold the request for good.
    auto fd = openRegular(archive);
    if (!fd) return fd.error();
    if (kind == ArchiveKind::zip) return unpackZip(fd->get(), destination);
    Utf8Names names;
    // The compressed stream: read by the tar reader itself for gzip; for XZ by
    // a raw reader on the decompressing thread, its format set rather than
    // found by a look at the data, so that any failure comes through its reads.
    std::unique_ptr<struct archive, ArchiveFree> compressed(archive_read_new());
    struct archive* c = compressed.get();
    int rc = kind == ArchiveKind::tarGz ? archive_read_support_filter_gzip(c) : archive_read_support_filter_xz(c);
    if (rc == ARCHIVE_OK) rc = kind == ArchiveKind::tarGz ? readTar(c) : archive_read_set_format(c, ARCHIVE_FORMAT_RAW);
    if (rc != ARCHIVE_OK) return readError(c);
    if (archive_read_open_fd(c, fd->get(), 64 << 10) != ARCHIVE_OK) return readError(c);
    Error notCompressed = checkCompressor(c, kind);
    if (kind == ArchiveKind::tarGz) return notCompressed ? notCompressed : untar(c, destination);

    // A stream that is not XZ comes through the raw reader as it is; as with
    // gzip, the tar reader's refusal of it at opening comes first.
    XzStream stream(c);
    std::unique_ptr<struct archive, ArchiveFree> tar(archive_read_new());
    if (readTar(tar.get()) != ARCHIVE_OK) return readError(tar.get());
    if (archive_read_open(tar.get(), &stream, nullptr, XzStream::read, nullptr) != ARCHIVE_OK)
        return readError(tar.get());
    if (notCompressed) return notCompressed;
    return untar(tar.get(), destination);
}

}  // namespace filemanager
