/*
 * Sends each message to the line writer and then to the handlers, through one shared logger that
 * holds all the state. Facility handles own a share of that logger and forward to it, adding only
 * a filter on their own debug lines. One mutex covers the handler lists, the facility tables and
 * the writing of a line, so lines do not interleave and handlers run one at a time.
 */
#include "lib/logger/logger.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <stdexcept>

#include "lib/logger/line_writer.h"

namespace logger {
namespace {

// Flags while any facility's debug output is on: enough to tell lines apart and find their source.
constexpr int debugFlags = Ldate | Ltime | Lmicroseconds | Lshortfile;
constexpr int defaultFlags = Ltime;

// Indexed by LogLevel, so the order must follow the enumerators.
constexpr std::array<std::string_view, 4> levelPrefix = {"DEBUG: ", "VERBOSE: ", "INFO: ", "WARNING: "};

// Text of nothing but white space gives an empty string; "\t hi there\n" gives "hi there".
std::string trimSpace(std::string_view text) {
    constexpr std::string_view space = " \t\n\v\f\r";
    auto begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    return std::string(text.substr(begin, text.find_last_not_of(space) - begin + 1));
}

// Must be owned by a shared_ptr, as New arranges: NewFacility calls shared_from_this, which throws
// otherwise.
class logger : public Logger, public std::enable_shared_from_this<logger> {
public:
    explicit logger(std::shared_ptr<Writer> destination) : logger_(std::move(destination), defaultFlags) {}

    void AddHandler(LogLevel level, MessageHandler handler) override {
        // A negative level becomes a huge index, so the single comparison below rejects values on
        // both sides of the range.
        auto i = static_cast<size_t>(level);
        if (i >= handlers_.size()) throw std::out_of_range("logger: no such log level");
        std::lock_guard lock(mut_);
        handlers_[i].push_back(std::move(handler));
    }

    std::map<std::string, std::string> Facilities() override {
        std::lock_guard lock(mut_);
        return facilities_;
    }

    std::vector<std::string> FacilityDebugging() override {
        std::lock_guard lock(mut_);
        return {debug_.begin(), debug_.end()};
    }

    std::shared_ptr<Logger> NewFacility(std::string name, std::string description) override;

    void SetDebug(std::string_view name, bool on) override {
        std::lock_guard lock(mut_);
        auto it = debug_.find(name);
        // Flags change only when a facility is newly turned on or the last one is turned off, and
        // a repeated call does nothing. Flags given through SetFlags last until the next such
        // change.
        if (on && it == debug_.end()) {
            logger_.SetFlags(debugFlags);
            debug_.emplace(name);
        } else if (!on && it != debug_.end()) {
            debug_.erase(it);
            if (debug_.empty()) logger_.SetFlags(defaultFlags);
        }
    }

    // Taken without mut_: the line writer guards its own flags and prefix, so neither setter waits
    // for a running handler.
    void SetFlags(int flags) override { logger_.SetFlags(flags); }
    void SetPrefix(std::string prefix) override { logger_.SetPrefix(std::move(prefix)); }

    bool ShouldDebug(std::string_view name) override {
        std::lock_guard lock(mut_);
        return debug_.contains(name);
    }

    // Public here though protected in Logger, so that facilityLogger can call it on the shared
    // logger.
    void output(LogLevel level, std::string text, const std::source_location& where) override {
        auto l = static_cast<size_t>(level);
        std::lock_guard lock(mut_);  // released also when a handler throws
        // Written before the handlers run, so a handler that throws does not cost the line.
        logger_.Output(levelPrefix[l], text, where);
        // Skips the trimming when no handler listens at this level or below.
        if (std::none_of(handlers_.begin(), handlers_.begin() + l + 1, [](auto& list) { return !list.empty(); }))
            return;
        std::string trimmed = trimSpace(text);
        // An Info message, level 2, reaches the handlers of Debug, Verbose and Info but not those
        // of Warning; each is given the message's level, not the one it was registered for.
        for (size_t i = 0; i <= l; ++i)
            for (auto& handler : handlers_[i]) handler(level, trimmed);
    }

protected:
    // Debug lines logged directly on the shared logger are not filtered; only facility handles ask
    // the debug set.
    bool debugWanted() override { return true; }

private:
    LineWriter logger_;
    std::array<std::vector<MessageHandler>, 4> handlers_;
    std::map<std::string, std::string> facilities_;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::set<std::string, std::less<>> debug_;
    std::mutex mut_;
};

// A handle naming one facility: filters its own debug lines, passes everything else through.
class facilityLogger : public Logger {
public:
    facilityLogger(std::shared_ptr<logger> shared, std::string facility)
        : logger_(std::move(shared)), facility_(std::move(facility)) {}

    void AddHandler(LogLevel level, MessageHandler handler) override { logger_->AddHandler(level, std::move(handler)); }
    std::map<std::string, std::string> Facilities() override { return logger_->Facilities(); }
    std::vector<std::string> FacilityDebugging() override { return logger_->FacilityDebugging(); }
    std::shared_ptr<Logger> NewFacility(std::string name, std::string description) override {
        return logger_->NewFacility(std::move(name), std::move(description));
    }
    void SetDebug(std::string_view name, bool on) override { logger_->SetDebug(name, on); }
    void SetFlags(int flags) override { logger_->SetFlags(flags); }
    void SetPrefix(std::string prefix) override { logger_->SetPrefix(std::move(prefix)); }
    bool ShouldDebug(std::string_view name) override { return logger_->ShouldDebug(name); }

protected:
    // Takes and releases the lock before output takes it again, as std::mutex must not be locked
    // twice by one thread.
    bool debugWanted() override { return logger_->ShouldDebug(facility_); }
    void output(LogLevel level, std::string text, const std::source_location& where) override {
        logger_->output(level, std::move(text), where);
    }

private:
    std::shared_ptr<logger> logger_;
    std::string facility_;
};

// Defined down here because it needs the complete facilityLogger. Registering a name again
// replaces its description and returns another handle, which shares the debug state of the first.
std::shared_ptr<Logger> logger::NewFacility(std::string name, std::string description) {
    {
        std::lock_guard lock(mut_);
        facilities_[name] = std::move(description);
    }
    return std::make_shared<facilityLogger>(shared_from_this(), std::move(name));
}

}  // namespace

void Logger::logv(LogLevel level, fmt::string_view format, fmt::format_args args, const std::source_location& where) {
    // Formatting happens before output takes the lock, so a format error throws with nothing
    // written and the mutex untouched.
    output(level, fmt::vformat(format, args), where);
}

std::shared_ptr<Logger> New(std::shared_ptr<Writer> destination) {
    return std::make_shared<logger>(std::move(destination));
}

}  // namespace logger
