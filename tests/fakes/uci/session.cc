/*
 * Keeps package files and their staged changes in step. Loading parses the package file, gives
 * unnamed sections generated names and replays the delta file through apply(), the same function
 * that carries out a new change, so both have the same effect. Staging applies a change in memory
 * and appends it to the delta file; committing writes the result to the package file and removes
 * the delta. Loaded packages are cached by name, and commit and revert drop the cached entry, so
 * pointers from load() must not be used after either.
 */
#include "session.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/quote.h"
#include "uci/parser.h"
#include "uci/save.h"
#include "words.h"

namespace fs = std::filesystem;

namespace fakeuci {
namespace {

// Indexed by Op in both directions, so the order must match the enum. These words are also what
// delta files contain.
constexpr const char* opNames[] = {"set", "add", "add_list", "del_list", "delete", "rename"};

std::string readAll(const std::string& path, bool& ok) {
    std::ifstream f(path, std::ios::binary);
    ok = static_cast<bool>(f);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A missing delta file reads as no changes, and lines that do not parse are skipped.
std::vector<Change> readChanges(const std::string& path) {
    bool ok;
    std::string text = readAll(path, ok);
    std::vector<Change> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto w = splitWords(line);
        // An empty option still counts as a word when it is quoted, because splitWords keeps empty
        // quoted words.
        if (!w || w->size() != 4) continue;
        auto op = std::find(std::begin(opNames), std::end(opNames), (*w)[0]);
        if (op == std::end(opNames)) continue;
        out.push_back(Change{static_cast<Op>(op - std::begin(opNames)), (*w)[1], (*w)[2], (*w)[3]});
    }
    return out;
}

// Writes the four words readChanges() expects, one change per line; a line feed inside a value
// would break the record in two.
std::string deltaLine(const Change& c) {
    return fmt::format("{} {} {} {}\n", opNames[static_cast<int>(c.op)], platform::shellQuote(c.section),
                       platform::shellQuote(c.option), platform::shellQuote(c.value));
}

}  // namespace

// Accepts ASCII letters, digits and underscore whatever the locale. Dots and slashes are refused,
// so "..", "a/b" and an empty name cannot pass.
bool validName(const std::string& s, bool allowDash) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               (allowDash && c == '-');
    });
}

std::string Package::displayName(const uci::section& s) const {
    if (!anonymous.contains(s.Name)) return s.Name;
    // The index counts earlier sections of the same type, named ones too: an unnamed rule after
    // one named rule is number 1. Elements are compared by address, so `s` must be a reference
    // into cfg.Sections, not a copy.
    size_t before = 0;
    for (const uci::section& other : cfg.Sections) {
        if (&other == &s) break;
        before += other.Type == s.Type;
    }
    return uci::selectorName(s.Type, before);
}

std::string Package::resolve(const std::string& ref) const {
    const uci::section* s = cfg.Get(ref);
    return s ? s->Name : std::string();
}

// Joins the low byte of a hash of the type with a counter that starts at the section count: type
// "ab" hashes to 97 * 31 + 98 = 3105 (0xc21), so with two sections the name is cfg210002, or
// cfg210003 if that is taken. An unchanged file gets the same names on each load, which lets
// staged changes find their sections again.
std::string Session::newName(const Package& p, const std::string& type) {
    unsigned hash = 0;
    for (char c : type) hash = hash * 31 + static_cast<unsigned char>(c);
    for (size_t n = p.cfg.Sections.size();; ++n) {
        std::string name = fmt::format("cfg{:02x}{:04x}", hash & 0xff, n & 0xffff);
        if (!p.cfg.Get(name)) return name;
    }
}

Status apply(Package& p, const Change& c) {
    uci::section* s = p.cfg.Get(c.section);
    switch (c.op) {
        case Op::add:
            p.cfg.Add(uci::section{c.section, c.value, {}});
            p.anonymous.insert(c.section);
            return Status::ok;
        case Op::set:
            if (c.option.empty()) {
                if (s) {
                    s->Type = c.value;
                } else {
                    p.cfg.Add(uci::section{c.section, c.value, {}});
                }
                return Status::ok;
            }
            if (!s) return Status::notFound;
            // Setting replaces the whole option, so a list becomes a single value.
            if (uci::option* o = s->Get(c.option)) {
                *o = uci::option{c.option, {c.value}, uci::OptionType::TypeOption};
            } else {
                s->Add(uci::option{c.option, {c.value}, uci::OptionType::TypeOption});
            }
            return Status::ok;
        case Op::add_list:
            if (!s) return Status::notFound;
            // A plain option turns into a list that keeps its old value first.
            if (uci::option* o = s->Get(c.option)) {
                o->Values.push_back(c.value);
                o->Type = uci::OptionType::TypeList;
            } else {
                s->Add(uci::option{c.option, {c.value}, uci::OptionType::TypeList});
            }
            return Status::ok;
        case Op::del_list:
            if (!s) return Status::notFound;
            if (uci::option* o = s->Get(c.option)) {
                // Removes every equal value, and the option itself once it is empty. A value or
                // option that is absent still counts as success.
                std::erase(o->Values, c.value);
                if (o->Values.empty()) s->Del(c.option);
            }
            return Status::ok;
        case Op::remove:
            if (!s) return Status::notFound;
            if (!c.option.empty()) return s->Del(c.option) ? Status::ok : Status::notFound;
            p.anonymous.erase(s->Name);
            p.cfg.Del(s->Name);
            return Status::ok;
        case Op::rename:
            if (!s) return Status::notFound;
            if (c.option.empty()) {
                if (p.cfg.Get(c.value)) return Status::invalid;
                // Must run while the old name is still there. Out of `anonymous`, the section is
                // saved under its new name.
                p.anonymous.erase(s->Name);
                s->Name = c.value;
                return Status::ok;
            }
            if (uci::option* o = s->Get(c.option)) {
                if (s->Get(c.value)) return Status::invalid;
                o->Name = c.value;
                return Status::ok;
            }
            return Status::notFound;
    }
    return Status::invalid;
}

std::string describe(const std::string& package, const Change& c) {
    std::string path = package + "." + c.section + (c.option.empty() ? "" : "." + c.option);
    switch (c.op) {
        case Op::add:
        case Op::set:
            return path + "=" + platform::shellQuote(c.value);
        case Op::add_list:
            return path + "+=" + platform::shellQuote(c.value);
        case Op::del_list:
            return path + "-=" + platform::shellQuote(c.value);
        case Op::remove:
            return "-" + path;
        case Op::rename:
            return path + "@" + c.value;
    }
    return path;
}

Package* Session::load(const std::string& name, std::string& error) {
    // Map entries do not move when others are added, so the returned pointer lasts until commit or
    // revert erases the entry.
    if (auto it = loaded_.find(name); it != loaded_.end()) return &it->second;
    bool ok;
    std::string text = readAll(configDir_ + "/" + name, ok);
    if (!ok) {
        error = "Entry not found";
        return nullptr;
    }
    auto parsed = uci::parse(name, text);
    if (!parsed) {
        error = fmt::format("Parse error ({}) in {}", parsed.error().message(), name);
        return nullptr;
    }
    Package p;
    p.cfg = std::move(*parsed);
    // Has to finish before the replay below, whose changes refer to generated names.
    for (uci::section& s : p.cfg.Sections) {
        if (!s.Name.empty()) continue;
        s.Name = newName(p, s.Type);
        p.anonymous.insert(s.Name);
    }
    // A staged change that no longer applies (the file changed under it) is skipped.
    for (Change& c : readChanges(deltaPath(name))) {
        if (apply(p, c) == Status::ok) p.changes.push_back(std::move(c));
    }
    return &loaded_.insert_or_assign(name, std::move(p)).first->second;
}

Status Session::stage(const std::string& name, Package& p, const Change& c) {
    // Applied first, so a refused change does not reach the delta file.
    Status st = apply(p, c);
    if (st != Status::ok) return st;
    p.changes.push_back(c);
    fs::create_directories(deltaDir_);
    std::ofstream f(deltaPath(name), std::ios::app | std::ios::binary);
    f << deltaLine(c);
    return f ? Status::ok : Status::invalid;
}

platform::Error Session::commit(const std::string& name) {
    std::string error;
    Package* p = load(name, error);
    if (!p) return platform::Error(error);
    if (p->changes.empty()) return {};
    // Generated names are cleared in a copy, so the loaded package stays usable if saving fails.
    // The delta file is removed only after a successful save, which keeps the changes pending
    // otherwise.
    uci::config out = p->cfg;
    for (uci::section& s : out.Sections) {
        if (p->anonymous.contains(s.Name)) s.Name.clear();
    }
    if (platform::Error err = uci::saveConfig(configDir_, out)) return err;
    std::error_code ec;
    fs::remove(deltaPath(name), ec);
    loaded_.erase(name);
    return {};
}

void Session::revert(const std::string& name, const std::string& section, const std::string& option) {
    std::error_code ec;
    if (section.empty()) {
        fs::remove(deltaPath(name), ec);
    } else {
        std::vector<Change> keep = readChanges(deltaPath(name));
        std::erase_if(keep,
                      [&](const Change& c) { return c.section == section && (option.empty() || c.option == option); });
        // If nothing is kept this leaves an empty file, which changedPackages() passes over by its
        // size.
        std::ofstream f(deltaPath(name), std::ios::trunc | std::ios::binary);
        for (const Change& c : keep) f << deltaLine(c);
    }
    loaded_.erase(name);
}

std::vector<std::string> Session::changedPackages() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With an error code given, a missing directory yields an empty listing and no exception.
    for (const auto& e : fs::directory_iterator(deltaDir_, ec)) {
        if (e.is_regular_file() && e.file_size() > 0) out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Session::packageFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(configDir_, ec)) {
        std::string n = e.path().filename().string();
        if (e.is_regular_file() && validName(n, true)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace fakeuci
