// The tar writer, on libarchive over the archive's own descriptor.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "filemanager/archive_file.h"
#include "filemanager/archive_pack.h"
#include "filemanager/file_system.h"
#include "filemanager/tree_walk.h"
#include "filemanager/user_db.h"

namespace filemanager {
namespace {

using platform::Error;

struct ArchiveFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

Error archiveError(struct archive* a) {
    const char* text = archive_error_string(a);
    return Error(text ? text : "archive: write failed");
}

// The archive file under libarchive's writer, keeping why a write failed:
// libarchive itself says only "Write error".
struct TarFile {
    int fd;
    std::string path;
    Error err;

    static la_ssize_t write(struct archive*, void* self, const void* data, size_t size) {
        auto* f = static_cast<TarFile*>(self);
        if (Error e = platform::writeAll(f->fd, std::string_view(static_cast<const char*>(data), size))) {
            f->err = platform::errorf("write {}: {}", f->path, e.message());
            return -1;
        }
        return static_cast<la_ssize_t>(size);
    }
    Error failure(struct archive* a) const { return err ? err : archiveError(a); }
};

// The current entry's data, as a byte sink.
class EntryWriter : public platform::io::Writer {
public:
    EntryWriter(struct archive* a, const TarFile& file) : a_(a), file_(file) {}
    Error write(std::string_view data) override {
        while (!data.empty()) {
            la_ssize_t n = archive_write_data(a_, data.data(), data.size());
            if (n <= 0) return file_.failure(a_);
            data.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }

private:
    struct archive* a_;
    const TarFile& file_;
};

// A name from the databases, or none (an id without a name is stored as the id alone).
std::string nameOrNone(const std::string& name, unsigned id) { return name == std::to_string(id) ? "" : name; }

Error addEntry(struct archive* a, const TarFile& file, const UserDb& users, const WalkEntry& e) {
    if (e.name == ".") return {};  // the file system root itself
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &e.st);
    archive_entry_unset_atime(entry.get());
    archive_entry_unset_ctime(entry.get());
    archive_entry_set_mtime(entry.get(), e.st.st_mtime, 0);  // whole seconds
    archive_entry_copy_pathname(entry.get(), e.name.c_str());
    archive_entry_copy_uname(entry.get(), nameOrNone(users.userName(e.st.st_uid), e.st.st_uid).c_str());
    archive_entry_copy_gname(entry.get(), nameOrNone(users.groupName(e.st.st_gid), e.st.st_gid).c_str());
    if (!S_ISREG(e.st.st_mode)) archive_entry_set_size(entry.get(), 0);
    if (S_ISLNK(e.st.st_mode)) {
        std::string target(static_cast<size_t>(e.st.st_size) + 1, '\0');
        ssize_t n = ::readlink(e.path.c_str(), target.data(), target.size());
        if (n < 0) return pathError("readlink", e.path, errno);
        target.resize(static_cast<size_t>(n));
        archive_entry_copy_symlink(entry.get(), target.c_str());
    }
    // A regular file is opened before its header goes out, so one that
    // cannot be read leaves no header without content behind.
    UniqueFd in;
    if (S_ISREG(e.st.st_mode)) {
        UniqueFd bare(::open(e.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!bare || ::fstat(bare.get(), &st) != 0) return pathError("open", e.path, errno);
        if (st.st_dev != e.st.st_dev || st.st_ino != e.st.st_ino) return pathError("open", e.path, EINVAL);
        auto fd = reopenRegular(bare.get(), st, e.path);
        if (!fd) return fd.error();
        in = std::move(*fd);
    }
    if (archive_write_header(a, entry.get()) < ARCHIVE_WARN) return file.failure(a);
    if (!in) return {};
    // Exactly the size the header declares: a file that shrank meanwhile is an error.
    platform::FdReader reader(in.get());
    EntryWriter out(a, file);
    auto copied = copyInto(reader, out);
    if (!copied) return copied.error();
    if (*copied != e.st.st_size) return platform::errorf("archive/tar: {} changed size while packed", e.path);
    return {};
}

}  // namespace

Error compressToTar(const std::vector<std::string>& sources, const std::string& archive, TarCompression compression) {
    if (Error e = checkPackTarget(sources, archive)) return e;
    return replaceRegularFile(archive, 0666, [&](int fd, const struct stat& self) -> Error {
        // Before the writer: freeing the writer after a failure still writes its end through `file`.
        TarFile file{fd, archive, {}};
        std::unique_ptr<struct archive, ArchiveFree> a(archive_write_new());
        struct archive* w = a.get();
        int rc = archive_write_set_format_pax_restricted(w);
        if (rc == ARCHIVE_OK && compression == TarCompression::gzip) {
            rc = archive_write_add_filter_gzip(w);
            if (rc == ARCHIVE_OK) rc = archive_write_set_filter_option(w, "gzip", "compression-level", "6");
        } else if (rc == ARCHIVE_OK) {
            rc = archive_write_add_filter_xz(w);
        }
        // The stream ends with the two end-of-archive blocks, not padded out to a 10 KiB record.
        if (rc == ARCHIVE_OK) rc = archive_write_set_bytes_in_last_block(w, 1);
        if (rc == ARCHIVE_OK) rc = archive_write_open2(w, &file, nullptr, &TarFile::write, nullptr, nullptr);
        if (rc != ARCHIVE_OK) return file.failure(w);

        const UserDb users = UserDb::load();
        Error err = walkSources(sources, self, [&](const WalkEntry& e) { return addEntry(w, file, users, e); });
        if (err) return err;
        // The end-of-archive blocks, then the compressor's end.
        if (archive_write_close(w) != ARCHIVE_OK) return file.failure(w);
        return {};
    });
}

}  // namespace filemanager
