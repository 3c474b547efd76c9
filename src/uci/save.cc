#include "uci/save.h"

namespace uci {

platform::Error saveConfig(const std::string& dir, config& c, const tmpFileMaker& maker) {
    auto made = maker(dir, ".*." + c.Name);
    if (!made) return platform::wrapPrefix("failed to create temp file: ", made.error());
    tmpFile& f = **made;
    auto discard = [&](platform::Error err) {
        f.Close();
        f.Remove();
        return err;
    };
    if (platform::Error err = c.WriteTo(f)) return discard(err);
    if (platform::Error err = f.Chmod(0644))
        return discard(platform::wrapPrefix("save: failed to set permissions: ", err));
    if (platform::Error err = f.Sync()) return discard(platform::wrapPrefix("save: failed to sync: ", err));
    f.Close();
    if (platform::Error err = f.Rename(dir + "/" + c.Name))
        return platform::wrapPrefix("save: failed to replace existing config: ", err);
    c.tainted = false;
    return {};
}

}  // namespace uci
