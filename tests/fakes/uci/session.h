// The fake's view of the configuration: committed package files plus the
// changes staged in the delta directory, replayed on every load as the real
// tool does, so changes stay pending until `commit`.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "uci/config.h"

namespace fakeuci {

enum class Op { set, add, add_list, del_list, remove, rename };

// One staged change. Sections are named canonically: by name, or by the
// generated name ("cfg" and six hex digits) of an unnamed section.
struct Change {
    Op op;
    std::string section;
    std::string option;  // empty for a change of the section itself
    std::string value;   // the value, the type for set/add of a section, the new name for rename
};

// A package as loaded: unnamed sections carry their generated names in
// memory; `anonymous` lists them so they show and save as unnamed.
struct Package {
    uci::config cfg;
    std::set<std::string> anonymous;
    std::vector<Change> changes;

    // "@type[index]" for unnamed sections, the name otherwise.
    std::string displayName(const uci::section& s) const;
    // The canonical name of the section that a name or selector finds, or empty.
    std::string resolve(const std::string& ref) const;
};

enum class Status { ok, notFound, invalid };

class Session {
public:
    Session(std::string configDir, std::string deltaDir)
        : configDir_(std::move(configDir)), deltaDir_(std::move(deltaDir)) {}

    // Loads the package with its staged changes; null with a message on failure.
    Package* load(const std::string& name, std::string& error);
    // Applies a change and stages it.
    Status stage(const std::string& name, Package& p, const Change& c);
    platform::Error commit(const std::string& name);
    // Drops the staged changes of a package, or those of one section or option.
    void revert(const std::string& name, const std::string& section, const std::string& option);
    // Packages that have staged changes, sorted.
    std::vector<std::string> changedPackages() const;
    std::vector<std::string> packageFiles() const;
    // A new generated name for an unnamed section of `type`.
    static std::string newName(const Package& p, const std::string& type);

private:
    std::string deltaPath(const std::string& name) const { return deltaDir_ + "/" + name; }

    std::string configDir_;
    std::string deltaDir_;
    std::map<std::string, Package> loaded_;
};

// Applies one change to a package in memory.
Status apply(Package& p, const Change& c);

// The change as `uci changes` prints it.
std::string describe(const std::string& package, const Change& c);

// Names that may become part of a path: package, section and option names.
bool validName(const std::string& s, bool allowDash);

}  // namespace fakeuci
