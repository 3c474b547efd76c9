/*
 * Backs the store's temporary file with the platform's: createTempFile makes a platform::TempFile
 * and wraps it in an object that forwards each operation and returns its error unchanged.
 */
#include "uci/tmp_file.h"

#include "platform/atomic_file.h"

namespace uci {
namespace {

// The store's temporary file is the platform's, seen through the store's own operations.
class tmpFileImpl : public tmpFile {
public:
    explicit tmpFileImpl(std::unique_ptr<platform::TempFile> file) : file_(std::move(file)) {}

    platform::Error write(std::string_view data) override { return file_->write(data); }
    platform::Error Chmod(mode_t mode) override { return file_->chmod(mode); }
    platform::Error Sync() override { return file_->sync(); }
    platform::Error Close() override { return file_->close(); }
    platform::Error Remove() override { return file_->remove(); }
    platform::Error Rename(const std::string& newPath) override { return file_->rename(newPath); }

private:
    // Sole owner, so dropping the wrapper also destroys the platform file.
    std::unique_ptr<platform::TempFile> file_;
};

}  // namespace

platform::Result<std::unique_ptr<tmpFile>> createTempFile(const std::string& dir, const std::string& pattern) {
    // Mode 0600 holds until a save asks for the package file's 0644.
    auto file = platform::TempFile::create(dir, pattern, 0600);
    if (!file) return platform::fail(file.error());
    return std::make_unique<tmpFileImpl>(std::move(*file));
}

}  // namespace uci
