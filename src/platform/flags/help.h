// Generated help of an App, laid out as Go's CLI libraries print it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/flags/app.h"

namespace platform::flags {

// The names of the built-in help: the `help` command and the --help switch,
// each with the alias `h`.
inline constexpr std::string_view kHelpName = "help";
inline constexpr std::string_view kHelpAlias = "h";

// The application's help: name and usage, the commands, the global options.
std::string appHelp(const App& app);

// The help of the command named `topic` (the help command included), or
// nothing when the application has no such command.
std::optional<std::string> commandHelp(const App& app, std::string_view topic);

}  // namespace platform::flags
