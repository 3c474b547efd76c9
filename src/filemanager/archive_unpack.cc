// All reading goes through libarchive's readers; files are written here,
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

// The entry's content into `path`, replacing a file there only once the
// entry came whole and its checksum held.
Error writeFile(struct archive* a, const std::string& path, mode_t mode) {
    return replaceRegularFile(path, mode, [&](int fd, const struct stat&) -> Error {
        char buf[64 << 10];
        for (;;) {
            la_ssize_t n = archive_read_data(a, buf, sizeof buf);
            if (n == 0) return {};
            if (n < 0) return readError(a);
            if (Error e = platform::writeAll(fd, std::string_view(buf, static_cast<size_t>(n))))
                return platform::errorf("write {}: {}", path, e.message());
        }
    });
}

// The readers for a kind, and the compressor its stream must have come through.
int setUp(struct archive* a, ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::zip:
            return archive_read_support_format_zip_seekable(a);
        case ArchiveKind::tarGz:
            archive_read_support_format_empty(a);
            archive_read_support_format_tar(a);
            return archive_read_support_filter_gzip(a);
        case ArchiveKind::tarXz:
            archive_read_support_format_empty(a);
            archive_read_support_format_tar(a);
            return archive_read_support_filter_xz(a);
    }
    return ARCHIVE_FATAL;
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

// A zip of no entries is its end record alone, which libarchive's reader does
// not take for a zip.
bool holdsNoEntries(int fd) {
    char head[4];
    return ::pread(fd, head, sizeof head, 0) == sizeof head && std::string_view(head, 4) == "PK\x05\x06";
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
    Utf8Names names;
    std::unique_ptr<struct archive, ArchiveFree> owner(archive_read_new());
    struct archive* a = owner.get();
    if (setUp(a, kind) != ARCHIVE_OK) return readError(a);
    if (archive_read_open_fd(a, fd->get(), 64 << 10) != ARCHIVE_OK) {
        if (kind == ArchiveKind::zip && holdsNoEntries(fd->get())) return {};
        return readError(a);
    }
    if (Error e = checkCompressor(a, kind)) return e;

    const bool zip = kind == ArchiveKind::zip;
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
            Error e = mkdirAll(*path, 0755);
            if (e && !zip) return e;
            continue;
        }
        Error e = mkdirAll(parentDir(*path), 0755);
        if (e && !zip) return e;
        if (Error w = writeFile(a, *path, zip ? 0666 : archive_entry_perm(entry) & 0777)) return w;
    }
}

}  // namespace filemanager
