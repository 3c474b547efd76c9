/*
 * Writes a package's text to a temporary file and puts that file in place of the package's own.
 * saveConfig gets the file from the maker, wraps it in an adapter that platform::replaceFile can
 * drive, and supplies the text through a callback. A failure comes back as a step and a cause, and
 * the step picks the words put before the cause.
 */
#include "uci/save.h"

#include "platform/atomic_file.h"

namespace uci {
namespace {

// The store's temporary file as the platform's replacement steps.
class Replacement : public platform::ReplacementFile {
public:
    explicit Replacement(tmpFile& f) : f_(f) {}
    platform::Error write(std::string_view data) override { return f_.write(data); }
    platform::Error chmod(mode_t mode) override { return f_.Chmod(mode); }
    platform::Error sync() override { return f_.Sync(); }
    platform::Error close() override { return f_.Close(); }
    platform::Error remove() override { return f_.Remove(); }
    platform::Error rename(const std::string& target) override { return f_.Rename(target); }

private:
    // Borrowed: saveConfig's `made` owns the file and outlives this adapter.
    tmpFile& f_;
};

// The text a failed step's error gets in front.
std::string_view stepPrefix(platform::ReplaceError::Step step) {
    switch (step) {
        case platform::ReplaceError::Step::write:
            break;
        case platform::ReplaceError::Step::chmod:
            return "save: failed to set permissions: ";
        case platform::ReplaceError::Step::sync:
            return "save: failed to sync: ";
        case platform::ReplaceError::Step::rename:
            return "save: failed to replace existing config: ";
    }
    return "";
}

}  // namespace

platform::Error saveConfig(const std::string& dir, config& c, const TmpFileMaker& maker) {
    auto made = maker(dir, ".*." + c.Name);
    if (!made) return platform::wrapPrefix("failed to create temp file: ", made.error());
    Replacement file(**made);
    platform::Error err =
        platform::replaceFile(file, dir + "/" + c.Name, 0644, [&c](platform::io::Writer& w) { return c.WriteTo(w); });
    if (err) {
        const auto* failed = err.as<platform::ReplaceError>();
        return platform::wrapPrefix(stepPrefix(failed->step), failed->cause);
    }
    // Reached only after the replacement succeeded, so after a failed save the package stays
    // tainted and a later Commit tries it again.
    c.tainted = false;
    return {};
}

}  // namespace uci
