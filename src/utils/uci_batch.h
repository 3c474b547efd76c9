// UCI changes go through the `uci` tool: batch lines on a here-document,
// then the owning service's reload, all in one shell.
#pragma once

#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace utils {

// Runs `uci -q batch` over `lines` (each one batch command, values quoted with
// platform::uciQuote), then `followUp` (a reload, or empty). The result is the
// follow-up's status, or the batch's when there is none. A line that could end
// the here-document early is refused before anything runs.
platform::Error UCIBatchRun(const platform::Context& ctx, const std::vector<std::string>& lines,
                            const std::string& followUp, int timeoutSeconds);
// The same script, stopped at its first failing step: a failed batch is the result and the
// follow-up does not run.
platform::Error UCIBatchRunChecked(const platform::Context& ctx, const std::vector<std::string>& lines,
                                   const std::string& followUp, int timeoutSeconds);

// "uci commit PKG" and the config.change event for each package, in order, in one script.
platform::Error UciCommitAndApply(const platform::Context& ctx, const std::vector<std::string>& packages);
// The same lines, stopped at the first failing commit or event: for packages that all exist,
// where a commit that failed must not be answered as saved.
platform::Error UciCommitAndApplyChecked(const platform::Context& ctx, const std::vector<std::string>& packages);

}  // namespace utils
