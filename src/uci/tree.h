// The process-wide cache of configuration packages, read by package, section
// and option. Sections are named directly or by "@type[index]".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "uci/config.h"
#include "uci/tmp_file.h"

namespace uci {

// Every operation runs under the tree's one lock, so a reader never sees a
// half-parsed package. Reads report only found or not found.
class Tree {
public:
    virtual ~Tree() = default;
    // Adds a section unless one of that name exists; a different type is an ErrSectionTypeMismatch.
    virtual platform::Error AddSection(std::string_view config, std::string_view section, std::string_view typ) = 0;
    // Saves every changed package; stops at the first failure.
    virtual platform::Error Commit() = 0;
    virtual void Del(std::string_view config, std::string_view section, std::string_view option) = 0;
    // Removes the section of exactly that name (no selectors).
    virtual void DelSection(std::string_view config, std::string_view section) = 0;
    // The option's values; found and empty when the section lacks the option.
    virtual std::optional<std::vector<std::string>> Get(std::string_view config, std::string_view section,
                                                        std::string_view option) = 0;
    // The last value read as a boolean word ("1", "on", "yes", "true", "enabled" or their opposites).
    virtual std::optional<bool> GetBool(std::string_view config, std::string_view section, std::string_view option) = 0;
    virtual std::optional<std::string> GetLast(std::string_view config, std::string_view section,
                                               std::string_view option) = 0;
    // The display names of the sections of a type, in file order.
    virtual std::optional<std::vector<std::string>> GetSections(std::string_view config, std::string_view typ) = 0;
    // Loads a package; without force, a loaded one gives ErrConfigAlreadyLoaded.
    virtual platform::Error LoadConfig(std::string_view name, bool forceReload) = 0;
    // Drops the named packages (all with none named) and their unsaved changes.
    virtual void Revert(const std::vector<std::string>& configs) = 0;
    virtual bool Set(std::string_view config, std::string_view section, std::string_view option,
                     std::vector<std::string> values) = 0;
    virtual bool SetType(std::string_view config, std::string_view section, std::string_view option, OptionType typ,
                         std::vector<std::string> values) = 0;
};

// A tree over the package files in `dir`, a router path resolved through the
// system root on every access.
std::unique_ptr<Tree> NewTree(std::string dir, TmpFileMaker maker = createTempFile);

// The process's tree over /etc/config.
platform::Error LoadConfig(std::string_view name, bool forceReload);
std::optional<std::vector<std::string>> Get(std::string_view config, std::string_view section, std::string_view option);
std::optional<std::string> GetLast(std::string_view config, std::string_view section, std::string_view option);
std::optional<std::vector<std::string>> GetSections(std::string_view config, std::string_view typ);

}  // namespace uci
