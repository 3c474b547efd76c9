/*
 * Keeps parsed packages in memory, reads them from their files on first use and writes changed
 * ones back on Commit. Edits and section listings go through ensureConfigLoaded, which calls
 * loadConfig on a miss; edits change the cached copy and mark it tainted. That mark decides what
 * Commit saves and keeps Get from reloading over unsaved changes. One mutex guards the cache, and
 * the free functions at the end share a single tree for /etc/config.
 */
#include "uci/tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/fd.h"
#include "platform/go_quote.h"
#include "platform/path_error.h"
#include "platform/router_file.h"
#include "platform/sysroot.h"
#include "uci/errors.h"
#include "uci/parser.h"
#include "uci/save.h"

namespace uci {
namespace {

// Matches ENOENT alone; a file that exists but can't be read or parsed must not match. The
// PathError has to stay reachable through the prefix loadConfig puts on it.
bool isMissingFile(const platform::Error& err) {
    auto* pe = err.as<platform::PathError>();
    return pe && pe->Errno == ENOENT;
}

// std::mutex is not recursive, so a method that calls another public one, as GetLast calls Get,
// must not hold mu_ itself.
class tree : public Tree {
public:
    tree(std::string dir, TmpFileMaker maker) : dir_(std::move(dir)), maker_(std::move(maker)) {}

    platform::Error AddSection(std::string_view config, std::string_view name, std::string_view typ) override {
        std::lock_guard lock(mu_);
        auto c = ensureConfigLoaded(config);
        if (!c) {
            // Only a package without a file starts empty: committing an empty
            // copy over a file that failed to parse or read would wipe it.
            if (!isMissingFile(c.error())) return c.error();
            uci::config fresh;
            fresh.Name = std::string(config);
            fresh.tainted = true;
            c = &configs_.insert_or_assign(std::string(config), std::move(fresh)).first->second;
        }
        uci::config& cfg = **c;
        if (const section* s = cfg.Get(name)) {
            // A section that exists with the same type counts as success and leaves the package's
            // mark as it was.
            if (s->Type == typ) return {};
            return makeError<ErrSectionTypeMismatch>(std::string(config), std::string(name), s->Type, std::string(typ));
        }
        cfg.Add(section{std::string(name), std::string(typ), {}});
        cfg.tainted = true;
        return {};
    }

    // Saves in name order and stops at the first failure. Packages saved before it stay saved and
    // are no longer tainted; the failed one and any tainted ones after it keep their mark for the
    // next Commit.
    platform::Error Commit() override {
        std::lock_guard lock(mu_);
        for (auto& [name, cfg] : configs_) {
            if (!cfg.tainted) continue;
            if (platform::Error err = saveConfig(platform::sysPath(dir_), cfg, maker_)) return err;
        }
        return {};
    }

    void Del(std::string_view config, std::string_view section, std::string_view option) override {
        std::lock_guard lock(mu_);
        auto c = ensureConfigLoaded(config);
        if (!c) return;
        // Marked only if the section is found and its Del reports true, so a call that finds no
        // section causes no write.
        if (uci::section* s = (*c)->Get(section); s && s->Del(option)) (*c)->tainted = true;
    }

    void DelSection(std::string_view config, std::string_view name) override {
        std::lock_guard lock(mu_);
        auto c = ensureConfigLoaded(config);
        if (!c) return;
        (*c)->Del(name);
        (*c)->tainted = true;
    }

    std::optional<std::vector<std::string>> Get(std::string_view config, std::string_view section,
                                                std::string_view option) override {
        std::lock_guard lock(mu_);
        // An empty list counts as found, so only a missing package or section goes on to the
        // reload.
        if (auto values = lookupValues(config, section, option)) return values;
        // Not found: the file may have gained it since it was read (changes
        // by the uci tool). Unsaved changes of our own are never dropped here.
        auto it = configs_.find(config);
        if (it != configs_.end() && it->second.tainted) return std::nullopt;
        // If the load fails, a copy already cached stays in place.
        if (loadConfig(config)) return std::nullopt;
        return lookupValues(config, section, option);
    }

    // The last value decides and must match exactly: a list of "0" and "on" is true, while "Yes"
    // gives no answer.
    std::optional<bool> GetBool(std::string_view config, std::string_view section, std::string_view option) override {
        auto v = GetLast(config, section, option);
        if (!v) return std::nullopt;
        for (const char* yes : {"1", "on", "yes", "true", "enabled"}) {
            if (*v == yes) return true;
        }
        for (const char* no : {"0", "no", "off", "false", "disabled"}) {
            if (*v == no) return false;
        }
        return std::nullopt;
    }

    std::optional<std::string> GetLast(std::string_view config, std::string_view section,
                                       std::string_view option) override {
        auto values = Get(config, section, option);
        if (!values || values->empty()) return std::nullopt;
        return std::move(values->back());
    }

    std::optional<std::vector<std::string>> GetSections(std::string_view config, std::string_view typ) override {
        std::lock_guard lock(mu_);
        auto c = ensureConfigLoaded(config);
        if (!c) return std::nullopt;
        std::vector<std::string> names;
        size_t before = 0;  // sections of the type so far, named or not
        for (const section& s : (*c)->Sections) {
            if (s.Type != typ) continue;
            // For an unnamed rule, a rule named ssh and another unnamed rule, the indexes used are
            // 0 and 2: named sections count too, as they do in getUnnamed.
            names.push_back(s.Name.empty() ? selectorName(s.Type, before) : s.Name);
            ++before;
        }
        return names;
    }

    platform::Error LoadConfig(std::string_view name, bool forceReload) override {
        std::lock_guard lock(mu_);
        if (!forceReload && configs_.contains(name)) return makeError<ErrConfigAlreadyLoaded>(std::string(name));
        // A forced reload replaces the cached copy and its unsaved changes, but only once the file
        // has been read and parsed.
        return loadConfig(name);
    }

    // Forgets cached copies, unsaved changes included, so the next use reads the file again. An
    // empty list means every package.
    void Revert(const std::vector<std::string>& configs) override {
        std::lock_guard lock(mu_);
        if (configs.empty()) configs_.clear();
        for (const std::string& name : configs) configs_.erase(name);
    }

    bool Set(std::string_view config, std::string_view section, std::string_view option,
             std::vector<std::string> values) override {
        // No value or one makes an option, two or more a list; SetType uses this kind only when
        // the option is new.
        OptionType kind = values.size() < 2 ? OptionType::TypeOption : OptionType::TypeList;
        return SetType(config, section, option, kind, std::move(values));
    }

    bool SetType(std::string_view config, std::string_view section, std::string_view option, OptionType typ,
                 std::vector<std::string> values) override {
        std::lock_guard lock(mu_);
        auto c = ensureConfigLoaded(config);
        if (!c) return false;
        uci::section* s = (*c)->Get(section);
        // Sections are not created here; AddSection has to come first.
        if (!s) return false;
        if (uci::option* o = s->Get(option)) {
            o->SetValues(std::move(values));
        } else {
            s->Add(uci::option{std::string(option), std::move(values), typ});
        }
        (*c)->tainted = true;
        return true;
    }

private:
    // The following run with mu_ held.

    platform::Error loadConfig(std::string_view name) {
        // A package name is one file name in the directory, never a path.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
            return platform::errorf("invalid package name {}", platform::goQuote(name));
        std::string path = platform::sysPath(dir_ + "/" + std::string(name));
        auto text = platform::readWholeFile(path);
        if (!text) return platform::wrapPrefix("reading config file failed: ", text.error());
        auto parsed = parse(std::string(name), *text);
        if (!parsed) return parsed.error();
        // Stored only after a full parse, so a failed load leaves the cache as it was.
        configs_.insert_or_assign(std::string(name), std::move(*parsed));
        return {};
    }

    platform::Result<config*> ensureConfigLoaded(std::string_view name) {
        auto it = configs_.find(name);
        if (it == configs_.end()) {
            if (platform::Error err = loadConfig(name)) return platform::fail(err);
            it = configs_.find(name);
        }
        // The pointer leads into the map's own node: other insertions don't move it, but Revert
        // can erase it, so it must not be used after mu_ is released.
        return &it->second;
    }

    std::optional<std::vector<std::string>> lookupValues(std::string_view config, std::string_view section,
                                                         std::string_view option) const {
        auto it = configs_.find(config);
        if (it == configs_.end()) return std::nullopt;
        const uci::section* s = it->second.Get(section);
        if (!s) return std::nullopt;
        const uci::option* o = s->Get(option);
        // A section without the option gives an empty list, not nullopt; GetLast turns both into
        // nullopt.
        return o ? o->Values : std::vector<std::string>{};
    }

    std::mutex mu_;
    std::string dir_;
    TmpFileMaker maker_;
    std::map<std::string, config, std::less<>> configs_;
};

Tree& defaultTree() {
    // Built on first use, and only once even if several threads arrive together.
    static std::unique_ptr<Tree> t = NewTree("/etc/config");
    return *t;
}

}  // namespace

std::unique_ptr<Tree> NewTree(std::string dir, TmpFileMaker maker) {
    return std::make_unique<tree>(std::move(dir), std::move(maker));
}

platform::Error LoadConfig(std::string_view name, bool forceReload) {
    return defaultTree().LoadConfig(name, forceReload);
}

std::optional<std::vector<std::string>> Get(std::string_view config, std::string_view section,
                                            std::string_view option) {
    return defaultTree().Get(config, section, option);
}

std::optional<std::string> GetLast(std::string_view config, std::string_view section, std::string_view option) {
    return defaultTree().GetLast(config, section, option);
}

std::optional<std::vector<std::string>> GetSections(std::string_view config, std::string_view typ) {
    return defaultTree().GetSections(config, typ);
}

}  // namespace uci
