// The one logger of the process, and the start-up switch of a facility's debug output.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

#include "lib/logger/logger.h"
#include "lib/logger/switch_writer.h"

namespace logger {

struct Defaults {
    std::shared_ptr<Logger> logger;
    // Where the lines go; null when output is discarded.
    std::shared_ptr<SwitchWriter> output;
};

// The default logger's make-up: `discard` is the value of LOGGER_DISCARD (null when unset);
// `out` is standard output. When not discarded, lines pass a control stripper on their way out.
Defaults newDefault(const char* discard, std::shared_ptr<Writer> out);

// The process-wide logger, made on first use from the environment and never replaced.
Logger& Default();
// The switchable destination of Default(); null when LOGGER_DISCARD silenced it.
SwitchWriter* DefaultOutput();

// Called by a facility's owner right after making it: debug output is on when `sttrace` (the
// value of STTRACE) contains the facility's name or is exactly "all", and off otherwise.
void ApplyTrace(Logger& log, std::string_view facility, const char* sttrace = std::getenv("STTRACE"));

}  // namespace logger
