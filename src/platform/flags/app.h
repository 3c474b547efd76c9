// A command-line application with named sub-commands, each with typed flags
// and generated help, in the manner of Go's CLI libraries: the first word
// names the sub-command; its flags follow with one or two dashes, the value
// after "=" or as the next word, switches by their bare name; then its words.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.h"
#include "platform/flags/flag_set.h"

namespace platform::flags {

// Flag declarations; `value` is the default, `usage` the help text.
struct StringFlag {
    std::string name;
    std::string value;
    std::string usage;
};
struct BoolFlag {
    std::string name;
    bool value = false;
    std::string usage;
};
struct IntFlag {
    std::string name;
    int64_t value = 0;
    std::string usage;
};
using Flag = std::variant<StringFlag, BoolFlag, IntFlag>;

// What an action sees: its flags' values and the words after them. A name
// that the command does not define reads as the zero value.
class Context {
public:
    Context(const FlagSet& flags, std::vector<std::string> args, std::vector<std::string> whole = {})
        : flags_(flags), args_(std::move(args)), whole_(std::move(whole)) {}

    std::string string(std::string_view name) const;
    bool boolean(std::string_view name) const;
    int64_t integer(std::string_view name) const;
    const std::vector<std::string>& args() const { return args_; }
    // The process's whole command line, program name first.
    const std::vector<std::string>& wholeArgs() const { return whole_; }

private:
    const FlagSet& flags_;
    std::vector<std::string> args_;
    std::vector<std::string> whole_;
};

using Action = std::function<Error(const Context&)>;

struct Command {
    std::string name;
    std::string usage;
    std::vector<Flag> flags;
    Action action;
};

struct App {
    std::string name;
    std::string usage;
    // Runs when no sub-command is named; without one the help is shown.
    Action action;
    std::vector<Command> commands;
};

// Runs the command line `args` (program name first). Help and usage complaints
// go to `out`. The result is the action's error, or the complaint for a flag
// the command does not define or a value that does not fit; the caller decides
// how to report it. Two commands or flags of one name throw std::logic_error.
Error run(const App& app, const std::vector<std::string>& args, std::ostream& out);

}  // namespace platform::flags
