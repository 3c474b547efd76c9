#include "utils/uci_batch.h"

#include <fmt/format.h>

#include "utils/batch.h"

namespace utils {
namespace {

constexpr const char* kEndMarker = "EOF";

// A line break would let the rest of a line run as shell text after the
// here-document; a line reading as the end marker (once `<<-` strips its
// leading tabs) would end it early just the same.
platform::Error checkBatchLine(const std::string& line) {
    if (line.find_first_of("\r\n") != std::string::npos) return platform::Error("batch line holds a line break");
    size_t body = line.find_first_not_of('\t');
    if (body != std::string::npos && line.compare(body, std::string::npos, kEndMarker) == 0)
        return platform::Error("batch line ends the batch input");
    return {};
}

// The script of a batch run; with `everyStep` it stops at its first failing line.
platform::Error runBatchScript(const platform::Context& ctx, const std::vector<std::string>& lines,
                               const std::string& followUp, int timeoutSeconds, bool everyStep) {
    std::vector<std::string> script;
    script.reserve(lines.size() + 5);
    if (everyStep) script.push_back(kStopOnFailure);
    // The quoted marker keeps $, backquotes and backslashes away from the shell.
    script.push_back(fmt::format("uci -q batch <<-'{}' > /dev/null", kEndMarker));
    for (const auto& line : lines) {
        if (platform::Error e = checkBatchLine(line)) return e;
        script.push_back(line);
    }
    script.push_back(kEndMarker);
    script.push_back(followUp);
    script.push_back("");
    return BatchRun(ctx, script, timeoutSeconds);
}

platform::Error runCommitAndApply(const platform::Context& ctx, const std::vector<std::string>& packages,
                                  bool everyStep) {
    std::vector<std::string> script;
    if (everyStep && !packages.empty()) script.push_back(kStopOnFailure);
    for (const auto& pkg : packages) {
        script.push_back(fmt::format("uci commit {}", pkg));
        script.push_back(
            fmt::format(R"(ubus call service event '{{"type":"config.change", "data":{{"package":"{}"}}}}')", pkg));
    }
    return BatchRun(ctx, script, 0);
}

}  // namespace

platform::Error UCIBatchRun(const platform::Context& ctx, const std::vector<std::string>& lines,
                            const std::string& followUp, int timeoutSeconds) {
    return runBatchScript(ctx, lines, followUp, timeoutSeconds, false);
}

platform::Error UCIBatchRunChecked(const platform::Context& ctx, const std::vector<std::string>& lines,
                                   const std::string& followUp, int timeoutSeconds) {
    return runBatchScript(ctx, lines, followUp, timeoutSeconds, true);
}

platform::Error UciCommitAndApply(const platform::Context& ctx, const std::vector<std::string>& packages) {
    return runCommitAndApply(ctx, packages, false);
}

platform::Error UciCommitAndApplyChecked(const platform::Context& ctx, const std::vector<std::string>& packages) {
    return runCommitAndApply(ctx, packages, true);
}

}  // namespace utils
