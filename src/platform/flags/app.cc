/*
 * Dispatches a command line: the first word picks the built-in help, a declared command or,
 * failing both, the application's default action. A command's flags go into a fresh FlagSet for
 * that one run, and the action reads them by name through a Context that only refers to the set,
 * so the set must outlive the action. The sets have no output of their own, since help and
 * complaints are written here to the caller's stream.
 */
#include "platform/flags/app.h"

#include <ostream>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "platform/flags/help.h"

namespace platform::flags {
namespace {

// Defining both names makes parse store them as switches instead of stopping with errHelp. A
// command that declares its own flag called help or h therefore throws.
void defineHelpFlag(FlagSet& set) {
    set.boolean(std::string(kHelpName), false, "");
    set.boolean(std::string(kHelpAlias), false, "");
}

bool helpRequested(const Context& ctx) { return ctx.boolean(kHelpName) || ctx.boolean(kHelpAlias); }

void checkNames(const App& app) {
    // The help names count as taken, because run tests for them before it looks at the commands.
    std::set<std::string_view> seen = {kHelpName, kHelpAlias};
    for (const Command& command : app.commands) {
        if (!seen.insert(command.name).second) throw std::logic_error("command redefined: " + command.name);
    }
}

// The built-in help command: the application's help, or that of the command
// named by the first word.
Error showHelp(const App& app, const std::vector<std::string>& words, std::ostream& out) {
    if (words.empty()) {
        out << appHelp(app);
        return {};
    }
    auto page = commandHelp(app, words.front());
    if (!page) return errorf("No help topic for '{}'", words.front());
    out << *page;
    return {};
}

Error runCommand(const App& app, const Command& command, const std::vector<std::string>& words,
                 const std::vector<std::string>& whole, std::ostream& out) {
    FlagSet set(app.name + " " + command.name);
    set.setOutput(nullptr);
    for (const Flag& flag : command.flags) {
        std::visit(
            [&set](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, StringFlag>) {
                    set.string(f.name, f.value, f.usage);
                } else if constexpr (std::is_same_v<F, BoolFlag>) {
                    set.boolean(f.name, f.value, f.usage);
                } else {
                    set.integer(f.name, f.value, f.usage);
                }
            },
            flag);
    }
    defineHelpFlag(set);
    if (Error err = set.parse(words)) {
        // The dereference holds because command is an element of app.commands, where commandHelp
        // finds it by name.
        out << "Incorrect Usage: " << err.message() << "\n\n" << *commandHelp(app, command.name);
        return err;
    }
    Context ctx(set, set.args(), whole);
    if (helpRequested(ctx)) {
        out << *commandHelp(app, command.name);
        return {};
    }
    return command.action ? command.action(ctx) : Error();
}

// Null for an undefined name and also for a flag of another type, so a string flag read as an
// integer gives 0.
template <class V>
const V* find(const FlagSet& flags, std::string_view name) {
    return dynamic_cast<const V*>(flags.lookup(name));
}

}  // namespace

std::string Context::string(std::string_view name) const {
    const auto* value = find<StringValue>(flags_, name);
    return value ? value->get() : std::string();
}

bool Context::boolean(std::string_view name) const {
    const auto* value = find<BoolValue>(flags_, name);
    return value && value->get();
}

int64_t Context::integer(std::string_view name) const {
    const auto* value = find<IntValue>(flags_, name);
    return value ? value->get() : 0;
}

Error run(const App& app, const std::vector<std::string>& args, std::ostream& out) {
    checkNames(app);
    // An empty args has no program name to skip, and begin() + 1 would run past its end.
    const std::vector<std::string> words(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (!words.empty()) {
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        if (words.front() == kHelpName || words.front() == kHelpAlias) return showHelp(app, rest, out);
        for (const Command& command : app.commands) {
            if (command.name == words.front()) return runCommand(app, command, rest, args, out);
        }
    }
    // No command named: only the help switch is understood here; any other
    // word leads to the default action.
    FlagSet global(app.name);
    global.setOutput(nullptr);
    defineHelpFlag(global);
    // Refers to global, so it sees what parse stores on the next line. It carries the unparsed
    // words: with "-x a" the parse fails and the default action gets both.
    Context ctx(global, words, args);
    if ((!global.parse(words) && helpRequested(ctx)) || !app.action) {
        out << appHelp(app);
        return {};
    }
    return app.action(ctx);
}

}  // namespace platform::flags
