// A stand-in for OpenWrt's `uci` command, built on the project's own UCI
// library, that keeps its state in a fixture tree. See tests/fakes/README.md.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/quote.h"
#include "platform/sysroot.h"
#include "session.h"
#include "words.h"

namespace fakeuci {
namespace {

// package[.section[.option]][=value]
struct Path {
    std::string package, section, option, value;
    // Tells an empty value ("a.b.c=") from no value at all ("a.b.c"), which an empty `value` alone
    // could not.
    bool hasValue = false;
};

std::optional<Path> parsePath(const std::string& arg) {
    Path p;
    std::string left = arg;
    if (size_t eq = arg.find('='); eq != std::string::npos) {
        left = arg.substr(0, eq);
        p.value = arg.substr(eq + 1);
        p.hasValue = true;
    }
    std::string* parts[] = {&p.package, &p.section, &p.option};
    size_t n = 0, start = 0;
    for (;;) {
        // At the last part `dot` is npos, and the count npos - start is then so large that substr
        // takes all that remains.
        size_t dot = left.find('.', start);
        // Tested before the store below, because `parts` has three slots and a fourth part would
        // write past them.
        if (n == 3) return std::nullopt;
        *parts[n++] = left.substr(start, dot - start);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Counting parts tells "network" (n is 1, the whole package) from "network." (n is 2 with an
    // empty section, refused). The section's characters are not checked here, since it may be a
    // selector such as @rule[0]; change() checks the names it is about to create.
    if (!validName(p.package, true) || (n > 1 && p.section.empty()) || (n > 2 && p.option.empty())) return std::nullopt;
    return p;
}

// Turns one command into calls on the Session. Each command method returns the exit status, 0 or
// 1, prints results to standard output and reports errors through fail().
class Cli {
public:
    Cli(Session& s, bool quiet) : s_(s), quiet_(quiet) {}

    // The argument count is part of each match, so a known command with the wrong number of
    // arguments ends in usage() just as an unknown one does. `inBatch` is true for lines read by
    // batch(), where a further "batch" is refused because it would read from the same input.
    int run(const std::vector<std::string>& words, bool inBatch) {
        if (words.empty()) return usage();
        const std::string& cmd = words[0];
        std::vector<std::string> args(words.begin() + 1, words.end());
        if (cmd == "batch" && !inBatch && args.empty()) return batch();
        if (cmd == "get" && args.size() == 1) return get(args[0]);
        if (cmd == "show" && args.size() <= 1) return show(args.empty() ? "" : args[0]);
        if (cmd == "set" && args.size() == 1) return change(args[0], Op::set);
        if (cmd == "add_list" && args.size() == 1) return change(args[0], Op::add_list);
        if (cmd == "del_list" && args.size() == 1) return change(args[0], Op::del_list);
        if ((cmd == "delete" || cmd == "del") && args.size() == 1) return change(args[0], Op::remove);
        if (cmd == "rename" && args.size() == 1) return change(args[0], Op::rename);
        if (cmd == "add" && args.size() == 2) return add(args[0], args[1]);
        if (cmd == "commit" && args.size() <= 1) return commit(args);
        if (cmd == "changes" && args.size() <= 1) return changes(args);
        if (cmd == "revert" && args.size() == 1) return revert(args[0]);
        return usage();
    }

private:
    // Returns 1 so that callers can report and leave in one statement; -q silences the text but
    // not the status.
    int fail(const std::string& message) {
        if (!quiet_) std::cerr << "uci: " << message << "\n";
        return 1;
    }
    // Anything but notFound reads as "Invalid argument", so callers must test for ok before they
    // come here.
    int fail(Status st) { return fail(st == Status::notFound ? "Entry not found" : "Invalid argument"); }
    int usage() {
        std::cerr << "Usage: uci [-q] [-c confdir] [-t savedir] <command> [<arguments>]\n";
        return 1;
    }

    // The package of `path`, and the section it names (canonical name, or empty).
    Package* open(const Path& path, std::string& section) {
        std::string error;
        Package* p = s_.load(path.package, error);
        if (!p) {
            fail(error);
            return nullptr;
        }
        // An empty result means either that the path names no section or that the section does not
        // exist. Callers tell the two apart by looking at path.section.
        section = path.section.empty() ? "" : p->resolve(path.section);
        return p;
    }

    // Prints a section's type, or an option's values without quotes, unlike show(), which quotes
    // each value.
    int get(const std::string& arg) {
        auto path = parsePath(arg);
        if (!path || path->hasValue || path->section.empty()) return fail(Status::invalid);
        std::string sec;
        Package* p = open(*path, sec);
        if (!p) return 1;
        if (sec.empty()) return fail(Status::notFound);
        // `sec` was just resolved against this same configuration, so the lookup finds a section
        // and `s` is used without a null test.
        const uci::section* s = p->cfg.Get(sec);
        if (path->option.empty()) {
            std::cout << s->Type << "\n";
            return 0;
        }
        const uci::option* o = s->Get(path->option);
        if (!o || o->Values.empty()) return fail(Status::notFound);
        // A list comes out on one line with single spaces between its values: {"a", "b"} prints as
        // a b.
        for (size_t i = 0; i < o->Values.size(); ++i) std::cout << (i ? " " : "") << o->Values[i];
        std::cout << "\n";
        return 0;
    }

    static void showOption(const std::string& prefix, const uci::option& o) {
        if (o.Values.empty()) return;
        std::cout << prefix << "." << o.Name << "=";
        for (size_t i = 0; i < o.Values.size(); ++i) std::cout << (i ? " " : "") << platform::shellQuote(o.Values[i]);
        std::cout << "\n";
    }

    // The prefix is built from displayName(), so an unnamed section is shown by its selector and
    // not by its generated name.
    static void showSection(const std::string& package, const Package& p, const uci::section& s) {
        std::string prefix = package + "." + p.displayName(s);
        std::cout << prefix << "=" << s.Type << "\n";
        for (const uci::option& o : s.Options) showOption(prefix, o);
    }

    // With no argument it calls itself once per package file. Those names have passed validName(),
    // so they are not empty and the recursion ends after one level.
    int show(const std::string& arg) {
        if (arg.empty()) {
            int status = 0;
            // Or-ing the results lets the remaining packages print after one fails, while the exit
            // status still reports the failure.
            for (const std::string& name : s_.packageFiles()) status |= show(name);
            return status;
        }
        auto path = parsePath(arg);
        if (!path || path->hasValue) return fail(Status::invalid);
        std::string sec;
        Package* p = open(*path, sec);
        if (!p) return 1;
        if (path->section.empty()) {
            for (const uci::section& s : p->cfg.Sections) showSection(path->package, *p, s);
            return 0;
        }
        if (sec.empty()) return fail(Status::notFound);
        const uci::section& s = *p->cfg.Get(sec);
        if (path->option.empty()) {
            showSection(path->package, *p, s);
            return 0;
        }
        const uci::option* o = s.Get(path->option);
        if (!o || o->Values.empty()) return fail(Status::notFound);
        showOption(path->package + "." + p->displayName(s), *o);
        return 0;
    }

    // Shared by set, add_list, del_list, delete and rename. The form of the argument is checked
    // first, then the package is loaded and the section resolved, and only then is the change
    // staged.
    int change(const std::string& arg, Op op) {
        auto path = parsePath(arg);
        if (!path || path->section.empty()) return fail(Status::invalid);
        bool needsValue = op != Op::remove;
        bool needsOption = op == Op::add_list || op == Op::del_list;
        // Comparing for inequality refuses both a missing value and a value given to delete.
        if (path->hasValue != needsValue || (needsOption && path->option.empty())) return fail(Status::invalid);
        if (!path->option.empty() && !validName(path->option, false)) return fail(Status::invalid);
        // A line feed cannot be staged or saved.
        if (path->value.find('\n') != std::string::npos) return fail(Status::invalid);
        std::string sec;
        Package* p = open(*path, sec);
        if (!p) return 1;
        // "set network.lan=interface" creates the section when lan does not exist. The name is
        // then taken literally, so it must be a plain name: a selector that finds nothing, such as
        // @rule[9], is refused.
        bool newSection = op == Op::set && path->option.empty() && sec.empty();
        if (newSection) {
            if (!validName(path->section, false)) return fail(Status::invalid);
            sec = path->section;
        }
        if (sec.empty()) return fail(Status::notFound);
        bool namesSomething = op == Op::rename || (op == Op::set && path->option.empty());
        // Here the value is itself a name: a section type may contain a dash, the new name in a
        // rename may not.
        if (namesSomething && !validName(path->value, op == Op::set)) return fail(Status::invalid);
        // Stages the resolved name and not what the user typed, because a selector's index can
        // point to another section once earlier ones are added or deleted.
        Status st = s_.stage(path->package, *p, Change{op, sec, path->option, path->value});
        return st == Status::ok ? 0 : fail(st);
    }

    // Prints the generated name once the change is staged, so that a script can capture it and use
    // it in later commands.
    int add(const std::string& package, const std::string& type) {
        if (!validName(package, true) || !validName(type, true)) return fail(Status::invalid);
        std::string error;
        Package* p = s_.load(package, error);
        if (!p) return fail(error);
        std::string name = Session::newName(*p, type);
        Status st = s_.stage(package, *p, Change{Op::add, name, "", type});
        if (st != Status::ok) return fail(st);
        std::cout << name << "\n";
        return 0;
    }

    // Stops at the first failure; packages committed before it stay committed. Names are checked
    // because they come straight from the command line and become file names.
    int commit(const std::vector<std::string>& args) {
        std::vector<std::string> names = args.empty() ? s_.changedPackages() : args;
        for (const std::string& name : names) {
            if (!validName(name, true)) return fail(Status::invalid);
            if (platform::Error err = s_.commit(name)) return fail(err.message());
        }
        return 0;
    }

    // Lists what load() managed to replay, so a staged line that no longer applies is not printed.
    int changes(const std::vector<std::string>& args) {
        std::vector<std::string> names = args.empty() ? s_.changedPackages() : args;
        for (const std::string& name : names) {
            if (!validName(name, true)) return fail(Status::invalid);
            std::string error;
            Package* p = s_.load(name, error);
            if (!p) return fail(error);
            for (const Change& c : p->changes) std::cout << describe(name, c) << "\n";
        }
        return 0;
    }

    // Staged changes carry canonical names, so a section must be resolved before it can be matched
    // against them. Reverting a whole package skips the load and needs no readable package file.
    int revert(const std::string& arg) {
        auto path = parsePath(arg);
        if (!path || path->hasValue) return fail(Status::invalid);
        std::string sec;
        if (!path->section.empty()) {
            Package* p = open(*path, sec);
            if (!p) return 1;
            if (sec.empty()) return fail(Status::notFound);
        }
        s_.revert(path->package, sec, path->option);
        return 0;
    }

    // One command per line from standard input; a failing line does not stop the rest.
    int batch() {
        int status = 0;
        for (std::string line; std::getline(std::cin, line);) {
            auto words = splitWords(line);
            if (!words) {
                status = fail(Status::invalid);
                continue;
            }
            if (words->empty() || (*words)[0].starts_with('#')) continue;
            // Lines share one Session, so a later line sees what an earlier one staged. One
            // failing line is enough to make the final status 1.
            status |= run(*words, true);
        }
        return status;
    }

    Session& s_;
    bool quiet_;
};

}  // namespace
}  // namespace fakeuci

int main(int argc, char** argv) {
    // Tests point the fake at a fixture tree; the router's own paths otherwise.
    if (const char* root = std::getenv("TV_FAKE_ROOT")) platform::setSystemRoot(root);
    // sysPath() has to come after the root is set above. Paths given with -c and -t replace these
    // as they stand.
    std::string configDir = platform::sysPath("/etc/config");
    std::string deltaDir = platform::sysPath("/tmp/.uci");
    bool quiet = false;
    int i = 1;
    // Options must precede the command; the first argument without a leading dash ends them. A -c
    // or -t with nothing after it is reported as an unknown option.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "-q") {
            quiet = true;
        } else if ((opt == "-c" || opt == "-t") && i + 1 < argc) {
            (opt == "-c" ? configDir : deltaDir) = argv[++i];
        } else {
            std::cerr << "uci: unknown option " << opt << "\n";
            return 1;
        }
    }
    fakeuci::Session session(configDir, deltaDir);
    fakeuci::Cli cli(session, quiet);
    return cli.run(std::vector<std::string>(argv + i, argv + argc), false);
}
