/*
 * Builds the process's logger once and shares it: whichever accessor is called first makes the
 * logger and its output together. A line passes from the logger through the switch writer and the
 * control stripper to standard output.
 */
#include "lib/logger/default_logger.h"

#include <unistd.h>

#include "lib/logger/control_stripper.h"

namespace logger {
namespace {

const Defaults& defaults() {
    // Never destroyed: code that runs at process exit may still log.
    static const Defaults* made =
        new Defaults(newDefault(std::getenv("LOGGER_DISCARD"), std::make_shared<FdWriter>(STDOUT_FILENO)));
    return *made;
}

}  // namespace

Defaults newDefault(const char* discard, std::shared_ptr<Writer> out) {
    // An empty value counts as unset.
    if (discard && *discard) return {New(nullptr), nullptr};
    auto output = std::make_shared<SwitchWriter>(std::make_shared<controlStripper>(std::move(out)));
    return {New(output), output};
}

Logger& Default() { return *defaults().logger; }

SwitchWriter* DefaultOutput() { return defaults().output.get(); }

void ApplyTrace(Logger& log, std::string_view facility, const char* sttrace) {
    std::string_view value = sttrace ? sttrace : "";
    // A plain substring match: "model,db" turns on "db", and so does "mydb".
    log.SetDebug(facility, value == "all" || value.find(facility) != std::string_view::npos);
}

}  // namespace logger
