// Tar is read through libarchive's readers (zip: zip_unpack.h); files are written here,
// never through its disk writer, which would trust the entries' names.
#include "filemanager/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <memory>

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

// The compressor the stream must have come through.
int setUp(struct archive* a, ArchiveKind kind) {
    archive_read_support_format_empty(a);
    archive_read_support_format_tar(a);
    return kind == ArchiveKind::tarGz ? archive_read_support_filter_gzip(a) : archive_read_support_filter_xz(a);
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

}  // namespace

Error unpackArchive(ArchiveKind kind, const std::string& archive, const std::string& destination) {
    // Only a regular file: a FIFO would hold the request for good.
    auto fd = openRegular(archive);
    if (!fd) return fd.error();
    if (kind == ArchiveKind::zip) return unpackZip(fd->get(), destination);
    Utf8Names names;
    std::unique_ptr<struct archive, ArchiveFree> owner(archive_read_new());
    struct archive* a = owner.get();
    if (setUp(a, kind) != ARCHIVE_OK) return readError(a);
    if (archive_read_open_fd(a, fd->get(), 64 << 10) != ARCHIVE_OK) return readError(a);
    if (Error e = checkCompressor(a, kind)) return e;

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

}  // namespace filemanager
