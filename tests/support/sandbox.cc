/*
 * Collects a test's setup in member lists, turns it into command-line options for the sandbox
 * runner, and reads back the logs left in the state folder. The setters only store values or write
 * files; nothing starts until run() or shell(), which pass options() and the command through
 * runRunner() to bash. Answers are files under the state folder, while calls(), loggedCalls() and
 * unanswered() parse log files there on each query. Since the logs live in that folder, they must
 * be read before the Sandbox is destroyed.
 */
#include "support/sandbox.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/context.h"
#include "platform/exec/exec.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Most of the time ctest gives one test: a loaded machine gets all the time there is, and a hung
// command still fails the test with its output before ctest ends it without.
constexpr auto kRunTimeout = std::chrono::seconds(TV_TEST_TIMEOUT_SECONDS) * 9 / 10;

// Maps the executor's error to a shell-style number: none gives 0, an exit with status 3 gives 3,
// and death by signal 9 gives 128 + 9 = 137.
int statusOf(const platform::Error& error) {
    if (!error) return 0;
    if (auto* exit = error.as<platform::exec::ExitError>()) {
        return exit->signal() ? 128 + exit->signal() : exit->status();
    }
    return 125;  // it did not start
}

// The escapes bash's $'...' quoting writes.
size_t decodeAnsiC(std::string_view s, size_t i, std::string& out) {
    while (i < s.size() && s[i] != '\'') {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i++];
            continue;
        }
        char c = s[i + 1];
        i += 2;
        switch (c) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'e':
            case 'E':
                out += '\x1b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    // At most three octal digits belong to one escape: \1234 gives 1*64 + 2*8 + 3
                    // = 83, which is 'S', then a plain 4.
                    for (int n = 1; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n) {
                        value = value * 8 + (s[i++] - '0');
                    }
                    out += static_cast<char>(value);
                } else {
                    out += c;  // \\ \' \"
                }
        }
    }
    // Without a closing quote this is one past the size, which ends the caller's loop all the
    // same.
    return i + 1;  // past the closing quote
}

}  // namespace

LoggedCall parseLoggedCall(std::string_view line) {
    LoggedCall call;
    bool inputNext = false;
    // Judges a finished word by its raw text, then files it as the marker, the input after the
    // marker, or an ordinary word.
    auto take = [&](size_t start, size_t end, std::string& word) {
        // A bare <<< is no argument: %q writes an argument "<<<" as \<\<\<.
        if (line.substr(start, end - start) == "<<<") {
            inputNext = true;
        } else if (inputNext) {
            call.input = std::move(word);
            inputNext = false;
        } else {
            call.words.push_back(std::move(word));
        }
        // A moved-from string has no promised content, and the marker was not moved at all, so
        // word is emptied for the next round.
        word.clear();
    };
    std::string word;
    // npos means between words. An empty word cannot be told from word alone, so start is what
    // lets '' through as an empty argument.
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == ' ') {
            if (start != std::string_view::npos) take(start, i, word);
            start = std::string_view::npos;
            ++i;
            continue;
        }
        if (start == std::string_view::npos) start = i;
        if (c == '\\' && i + 1 < line.size()) {
            word += line[i + 1];
            i += 2;
        } else if (c == '\'') {
            // Nothing is escaped inside plain single quotes; an unclosed one runs to the end of
            // the line.
            size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) end = line.size();
            word.append(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '$' && i + 1 < line.size() && line[i + 1] == '\'') {
            i = decodeAnsiC(line, i + 2, word);
        } else {
            word += c;
            ++i;
        }
    }
    if (start != std::string_view::npos) take(start, line.size(), word);
    return call;
}

std::vector<std::string> splitLoggedWords(std::string_view line) { return parseLoggedCall(line).words; }

// fixture_ is constructed before this body runs, so its tree is already the system root, and it is
// torn down after the destructor's body.
Sandbox::Sandbox() {
    std::string tmpl = (fs::temp_directory_path() / "tv-sandbox-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    state_ = tmpl;
}

Sandbox::~Sandbox() {
    // Every mount of a run lived in its own namespace, gone with it: here the
    // state folder holds plain files and links only.
    std::error_code ec;
    fs::remove_all(state_, ec);
}

bool Sandbox::supported() { return ::geteuid() == 0; }

std::string Sandbox::runnerPath() { return TV_SANDBOX_RUNNER; }

std::vector<std::string> Sandbox::fakeDirs() { return {TV_FAKE_BIN, TV_FAKE_SCRIPTS}; }

void Sandbox::addPath(std::string dir) { paths_.push_back(std::move(dir)); }

void Sandbox::setEnv(std::string name, std::string value) { env_[std::move(name)] = std::move(value); }

void Sandbox::addDisk(std::string name, std::string size) { disks_.push_back(std::move(name) + ":" + size); }

void Sandbox::answer(const std::string& tool, const std::optional<std::vector<std::string>>& args,
                     const Answer& answer) {
    // Numbered so that name order is the order added.
    char name[16];
    // The counter runs across all tools: lsblk answered first and df second get lsblk/0000 and
    // df/0001.
    std::snprintf(name, sizeof name, "%04d", answers_++);
    fs::path dir = fs::path(answersDir()) / tool / name;
    fs::create_directories(dir);
    // No args file means any arguments match, while an empty list writes an empty file for a call
    // without arguments.
    if (args) {
        std::ofstream file(dir / "args");
        for (const auto& arg : *args) {
            // The args file holds one argument per line, so a line feed inside one would read as
            // two.
            if (arg.find('\n') != std::string::npos)
                throw std::invalid_argument("an answered argument holds a line feed");
            file << arg << '\n';
        }
    }
    std::ofstream(dir / "stdout") << answer.out;
    std::ofstream(dir / "stderr") << answer.err;
    std::ofstream(dir / "status") << answer.status << '\n';
}

void Sandbox::addTool(std::string path, std::string file) { tools_.push_back(std::move(path) + "=" + file); }

void Sandbox::makeDir(std::string path) { dirs_.push_back(std::move(path)); }

std::string Sandbox::answersDir() const { return state_ + "/answers"; }

// Each value is its own argument, so blanks in paths need no quoting. The lists keep the order in
// which they were added, while env_ comes sorted by name with the last value set.
std::vector<std::string> Sandbox::options() const {
    std::vector<std::string> args{"--fixture", fixture_.root(), "--state", state_};
    // The runner always has the script stand-ins; the built ones exist once built.
    if (fs::is_directory(TV_FAKE_BIN)) args.insert(args.end(), {"--fakes", TV_FAKE_BIN});
    for (const auto& dir : paths_) args.insert(args.end(), {"--path", dir});
    for (const auto& [name, value] : env_) args.insert(args.end(), {"--env", name + "=" + value});
    for (const auto& disk : disks_) args.insert(args.end(), {"--disk", disk});
    for (const auto& tool : tools_) args.insert(args.end(), {"--tool", tool});
    for (const auto& dir : dirs_) args.insert(args.end(), {"--mkdir", dir});
    if (answers_ > 0) args.insert(args.end(), {"--answers", answersDir()});
    if (realNet_) args.push_back("--real-net");
    return args;
}

SandboxResult Sandbox::run(const std::vector<std::string>& argv, const std::string& input) const {
    auto args = options();
    args.push_back("--");
    args.insert(args.end(), argv.begin(), argv.end());
    return runRunner(args, input);
}

SandboxResult Sandbox::runRunner(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{"bash", runnerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto command = platform::exec::Command::args(std::move(argv));
    command.input = input;
    // With a test limit of 60 seconds the command gets 60 * 9 / 10 = 54.
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), kRunTimeout);
    auto output = platform::exec::run(ctx, command);
    cancel();
    return SandboxResult{std::move(output.out), std::move(output.err), statusOf(output.error)};
}

SandboxResult Sandbox::shell(const std::string& text, const std::string& input) const {
    return run({"bash", "-c", text}, input);
}

namespace {

std::vector<LoggedCall> readLog(const std::string& path) {
    std::vector<LoggedCall> out;
    // A log that was never written fails to open, so the loop reads nothing and the list is empty.
    std::ifstream log(path);
    for (std::string line; std::getline(log, line);) out.push_back(parseLoggedCall(line));
    return out;
}

std::vector<std::vector<std::string>> wordsOf(std::vector<LoggedCall> calls) {
    std::vector<std::vector<std::string>> out;
    for (auto& call : calls) out.push_back(std::move(call.words));
    return out;
}

}  // namespace

std::vector<std::vector<std::string>> Sandbox::calls() const { return wordsOf(loggedCalls()); }

std::vector<LoggedCall> Sandbox::loggedCalls() const { return readLog(state_ + "/calls.log"); }

std::vector<std::vector<std::string>> Sandbox::unanswered() const {
    return wordsOf(readLog(state_ + "/unanswered.log"));
}

}  // namespace testsupport
