/*
 * Builds the help pages as text with a tab between a name and its description, then has
 * alignColumns turn the tabs into padding. Each option line starts with its own newline, so lines
 * can be appended straight after a heading. The built-in help command and switch are added here,
 * as they are not among the declared commands and flags.
 */
#include "platform/flags/help.h"

#include <fmt/format.h>

#include "platform/go_quote.h"
#include "platform/flags/tab_columns.h"

namespace platform::flags {
namespace {

constexpr std::string_view kHelpCommandUsage = "Shows a list of commands or help for one command";
constexpr std::string_view kHelpFlagUsage = "show help";

// One option line: "--name value, -n value" (one dash for one letter), a tab,
// then the usage text with " (default: X)" when there is a default to show.
std::string optionLine(const std::vector<std::string_view>& names, bool takesValue, std::string_view usage,
                       std::string_view defaultText) {
    // A back-quoted word in the usage takes the place of "value", and a switch shows a placeholder
    // only if its usage has such a word. Name "n" with usage "lines" and default "10" gives "-n
    // value", a tab and "lines (default: 10)".
    auto [placeholder, text] = unquoteUsage(usage);
    if (takesValue && placeholder.empty()) placeholder = "value";
    std::string line = "\n   ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) line += ", ";
        line += names[i].size() == 1 ? "-" : "--";
        line += names[i];
        if (!placeholder.empty()) line += " " + placeholder;
    }
    if (!defaultText.empty()) text += fmt::format(" (default: {})", defaultText);
    // Go's strings.TrimSpace: a flag without usage shows only its default.
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    size_t end = text.find_last_not_of(" \t\n\v\f\r");
    return line + "\t" + (start == std::string::npos ? "" : text.substr(start, end - start + 1));
}

// An empty string default is left out, but false and 0 are shown, so switches and integer flags
// print a default in every case.
std::string optionLine(const Flag& flag) {
    struct Describe {
        std::string operator()(const StringFlag& f) const {
            return optionLine({f.name}, true, f.usage, f.value.empty() ? "" : platform::goQuote(f.value));
        }
        std::string operator()(const BoolFlag& f) const {
            return optionLine({f.name}, false, f.usage, f.value ? "true" : "false");
        }
        std::string operator()(const IntFlag& f) const {
            return optionLine({f.name}, true, f.usage, std::to_string(f.value));
        }
    };
    return std::visit(Describe{}, flag);
}

std::string helpOptionLine() { return optionLine({kHelpName, kHelpAlias}, false, kHelpFlagUsage, ""); }

// Empty options drop both the "[command options]" hint and the section. Only the help command's
// page passes none; the others have at least the help switch.
std::string commandPage(const App& app, std::string_view name, std::string_view usage, std::string_view argsUsage,
                        const std::string& options) {
    std::string text = fmt::format("NAME:\n   {} {}", app.name, name);
    if (!usage.empty()) text += fmt::format(" - {}", usage);
    text += fmt::format("\n\nUSAGE:\n   {} {}{} {}", app.name, name, options.empty() ? "" : " [command options]",
                        argsUsage);
    if (!options.empty()) text += "\n\nOPTIONS:" + options;
    return alignColumns(text + "\n");
}

}  // namespace

std::string appHelp(const App& app) {
    std::string text = "NAME:\n   " + app.name;
    if (!app.usage.empty()) text += " - " + app.usage;
    text += fmt::format("\n\nUSAGE:\n   {} [global options] command [command options] [arguments...]\n\nCOMMANDS:",
                        app.name);
    // These lines are adjacent and so share one column width; the lines without tabs before the
    // global options keep that column separate.
    for (const Command& command : app.commands) text += fmt::format("\n   {}\t{}", command.name, command.usage);
    text += fmt::format("\n   {}, {}\t{}", kHelpName, kHelpAlias, kHelpCommandUsage);
    text += "\n\nGLOBAL OPTIONS:" + helpOptionLine();
    return alignColumns(text + "\n");
}

std::optional<std::string> commandHelp(const App& app, std::string_view topic) {
    // Either name leads to the page titled "help".
    if (topic == kHelpName || topic == kHelpAlias) {
        return commandPage(app, kHelpName, kHelpCommandUsage, "[command]", "");
    }
    for (const Command& command : app.commands) {
        if (command.name != topic) continue;
        std::string options;
        for (const Flag& flag : command.flags) options += optionLine(flag);
        options += helpOptionLine();
        return commandPage(app, command.name, command.usage, "[arguments...]", options);
    }
    return std::nullopt;
}

}  // namespace platform::flags
