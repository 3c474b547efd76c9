// Command-line options with the behaviour of Go's flag package: -name or
// --name, a value after "=" or as the next argument (switches only after "="),
// parsing stops at the first non-option word or after "--".
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/flags/value.h"

namespace platform::flags {

// What parse returns for -h or -help when no such option is defined.
const Error& errHelp();

// The exit status of a program whose options failed to parse: 0 when help was
// asked for, 2 for any other complaint (Go's ExitOnError).
int exitStatus(const Error& parseError);

// A usage text may name its argument in back quotes ("a `file` to read"):
// returns that name (empty when there is none) and the text without the quotes.
std::pair<std::string, std::string> unquoteUsage(std::string_view usage);

class FlagSet {
public:
    // `name` is the program as shown in "Usage of NAME:".
    explicit FlagSet(std::string name);
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

    // Each definition returns the value's storage, filled in by parse. A name
    // defined twice, beginning with "-" or holding "=" throws std::logic_error.
    const std::string& string(std::string name, std::string value, std::string usage);
    const bool& boolean(std::string name, bool value, std::string usage);
    const int64_t& integer(std::string name, int64_t value, std::string usage);

    // Where complaints and the usage text go; standard error by default,
    // nullptr for nowhere.
    void setOutput(std::ostream* out) { output_ = out; }

    // Parses the arguments after the program name. On a bad option the
    // complaint and the usage text are written to the output and returned as
    // the error; -h and -help (when not defined) write the usage and return errHelp().
    Error parse(const std::vector<std::string>& arguments);
    // The words left after the options.
    const std::vector<std::string>& args() const { return args_; }

    // The value of the option `name`, or nullptr when none is defined.
    const Value* lookup(std::string_view name) const;

    // "Usage of NAME:" and one entry per option in name order.
    std::string usage() const;

private:
    struct Flag {
        std::string usage;
        std::string defaultText;
        std::unique_ptr<Value> value;
    };

    template <class V, class T>
    const T& define(std::string name, T value, std::string usage);
    // One step of parse: false when the options end; sets `error` on a complaint.
    bool parseOne(Error& error);
    Error complain(std::string message);
    std::string defaults() const;

    std::string name_;
    std::map<std::string, Flag, std::less<>> formal_;
    std::ostream* output_;
    std::vector<std::string> args_;
};

}  // namespace platform::flags
