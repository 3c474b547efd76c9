/*
 * Runs a script in bash with stubs defined ahead of it and records what it called. run() extracts
 * the script, lets prelude() write the stub functions for it, and sends both through the executor
 * captured at construction. The stubs append to one log in the temporary folder, so calls() grows
 * over successive runs until the destructor removes it.
 */
#include "support/stub_shell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "platform/quote.h"

namespace testsupport {
namespace {

using platform::shellQuote;

// The record separator of the call log: calls may hold line feeds.
constexpr char kEnd = '\x1e';

std::string prelude(const std::string& script, const StubShell& shell) {
    std::string out = R"(__stub() {
    local call="$*" line
    if [[ " $* " == *" batch "* ]]; then
        while IFS= read -r line; do call+=$'\n'"$line"; done
    fi
    printf '%s\x1e' "$call" >> "$STUB_LOG"
)";
    // Quoting the prefix makes bash match it literally, with only the added * as a pattern. Every
    // matching entry prints, in list order and before the failure test, so a failing call can
    // still have output.
    for (const auto& [prefix, text] : shell.outputs)
        out += "    [[ $call == " + shellQuote(prefix) + "* ]] && printf '%s' " + shellQuote(text) + "\n";
    // The -n test matters: an empty STUB_FAIL would otherwise match every call.
    out += R"(    if [[ -n $STUB_FAIL && $call == *"$STUB_FAIL"* ]]; then
        echo "stub failed" >&2
        return 1
    fi
    return 0
}
command_not_found_handle() { __stub "$@"; }
)";
    // Absolute command words never reach PATH: each becomes a function of its own name.
    auto wordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '-';
    };
    std::set<std::string> words;
    for (size_t i = 0; i < script.size(); ++i) {
        // A word counts only at the script's start or after white space or one of ; & | (, so
        // /sbin/ip in "a; /sbin/ip" is taken and the /b in a/b is not.
        if (script[i] != '/' || (i > 0 && std::string_view(" \t\n;&|(").find(script[i - 1]) == std::string_view::npos))
            continue;
        size_t end = i;
        while (end < script.size() && wordChar(script[end])) ++end;
        words.insert(script.substr(i, end - i));
        i = end;
    }
    for (const auto& w : words) out += "function " + w + " { __stub " + w + " \"$@\"; }\n";
    return out;
}

}  // namespace

StubShell::StubShell() : real_(platform::exec::current()) {
    if (dynamic_cast<FakeExecutor*>(&real_)) ADD_FAILURE() << "StubShell made while a fake executor is installed";
    char tmpl[] = "/tmp/stub-shell-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directory(dir_ + "/path");
}

StubShell::~StubShell() { std::filesystem::remove_all(dir_); }

platform::exec::Output StubShell::run(const platform::Context& ctx, const platform::exec::Command& cmd) const {
    std::string script = scriptOf(cmd);
    if (script.empty()) {
        ADD_FAILURE() << "StubShell runs shell text only: " << commandText(cmd);
        return {{}, {}, platform::Error("not shell text")};
    }
    // env -i leaves only the three variables given, and bash reads the prelude and script from
    // standard input.
    platform::exec::Command wrapped{
        {"env", "-i", "PATH=" + dir_ + "/path", "STUB_LOG=" + dir_ + "/calls", "STUB_FAIL=" + failing, "/bin/bash"},
        prelude(script, *this) + script + (script.ends_with('\n') ? "" : "\n"),
        cmd.mergeOutput};
    return real_.run(ctx, wrapped);
}

// The lambda holds this, so the StubShell must outlive the reply.
Reply StubShell::reply() const {
    return Reply{
        .run = [this](const platform::Context& ctx, const platform::exec::Command& cmd) { return run(ctx, cmd); }};
}

std::vector<std::string> StubShell::calls() const {
    std::ifstream in(dir_ + "/calls");
    std::vector<std::string> out;
    for (std::string call; std::getline(in, call, kEnd);) out.push_back(call);
    return out;
}

}  // namespace testsupport
