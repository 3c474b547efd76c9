// The process-wide leveled logger and its facility handles.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/logger/text_form.h"
#include "lib/logger/writer.h"

namespace logger {

enum class LogLevel : int { Debug = 0, Verbose = 1, Info = 2, Warning = 3 };

// Gets each message of its level or above: the message's level and its text, trimmed.
// Runs under the logger's lock: it must not log.
using MessageHandler = std::function<void(LogLevel, const std::string&)>;

class Logger {
public:
    virtual ~Logger() = default;

    // Level must be Debug to Warning; anything else throws std::out_of_range.
    virtual void AddHandler(LogLevel level, MessageHandler handler) = 0;
    template <class... Args>
    void Debugf(Format<std::type_identity_t<Args>...> format, Args&&... args) {
        if (debugWanted()) logv(LogLevel::Debug, format.text, fmt::make_format_args(args...), format.where);
    }
    template <class... Rest>
    void Debugln(Operand first = Operand(), const Rest&... rest) {
        if (debugWanted()) output(LogLevel::Debug, lineOf(first, rest...), first.where());
    }
    virtual std::map<std::string, std::string> Facilities() = 0;
    virtual std::vector<std::string> FacilityDebugging() = 0;
    template <class... Args>
    void Infof(Format<std::type_identity_t<Args>...> format, Args&&... args) {
        logv(LogLevel::Info, format.text, fmt::make_format_args(args...), format.where);
    }
    template <class... Rest>
    void Infoln(Operand first = Operand(), const Rest&... rest) {
        output(LogLevel::Info, lineOf(first, rest...), first.where());
    }
    virtual std::shared_ptr<Logger> NewFacility(std::string name, std::string description) = 0;
    virtual void SetDebug(std::string_view name, bool on) = 0;
    virtual void SetFlags(int flags) = 0;
    virtual void SetPrefix(std::string prefix) = 0;
    virtual bool ShouldDebug(std::string_view name) = 0;
    template <class... Args>
    void Verbosef(Format<std::type_identity_t<Args>...> format, Args&&... args) {
        logv(LogLevel::Verbose, format.text, fmt::make_format_args(args...), format.where);
    }
    template <class... Rest>
    void Verboseln(Operand first = Operand(), const Rest&... rest) {
        output(LogLevel::Verbose, lineOf(first, rest...), first.where());
    }
    template <class... Args>
    void Warnf(Format<std::type_identity_t<Args>...> format, Args&&... args) {
        logv(LogLevel::Warning, format.text, fmt::make_format_args(args...), format.where);
    }
    template <class... Rest>
    void Warnln(Operand first = Operand(), const Rest&... rest) {
        output(LogLevel::Warning, lineOf(first, rest...), first.where());
    }

protected:
    // Whether this handle writes debug lines; asked before any text is formatted.
    virtual bool debugWanted() = 0;
    // Writes one message whose text is already formatted.
    virtual void output(LogLevel level, std::string text, const std::source_location& where) = 0;

private:
    void logv(LogLevel level, fmt::string_view format, fmt::format_args args, const std::source_location& where);
};

// A logger of its own over `destination` (null: discard every line, still call the handlers),
// with flags Ltime. Production code logs through Default(); tests make their own.
std::shared_ptr<Logger> New(std::shared_ptr<Writer> destination);

}  // namespace logger
