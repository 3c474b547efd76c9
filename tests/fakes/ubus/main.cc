// A stand-in for the router's `ubus` command: answers `call OBJECT METHOD
// [MESSAGE]` from fixture files and appends every call to a log.
// tests/fakes/README.md describes the fixture layout and what it does not imitate.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/json.h"

namespace {

namespace fs = std::filesystem;
namespace json = platform::json;

// `message` is empty when the call carried none, which a case file can tell apart from an empty
// object. The timeout bounds nothing but the delay a fixture asks for.
struct Call {
    int timeoutSeconds = 30;
    std::string object;
    std::string method;
    std::optional<std::string> message;
};

struct Reply {
    std::optional<json::Value> answer;
    int exit = 0;
    std::string stderrText;
    long delayMs = 0;
};

// A variable set to the empty string counts as unset.
std::string env(const char* name, std::string fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

int usage() {
    std::fputs("Usage: ubus [-S] [-t <timeout>] [-s <socket>] call <path> <method> [<message>]\n", stderr);
    return 1;
}

std::optional<Call> parseArgs(int argc, char** argv) {
    Call call;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "-S" || opt == "-v") continue;
        if ((opt == "-t" || opt == "-s") && i + 1 < argc) {
            // Text that is no number gives 0, and then any delayed reply times out at once.
            if (opt == "-t") call.timeoutSeconds = std::atoi(argv[i + 1]);
            ++i;
            continue;
        }
        return std::nullopt;
    }
    // What is left is `call`, the object and the method, or four words with a message: `ubus -S -t
    // 5 call a b` stops at i = 4, with 7 - 4 = 3. The count is tested first so that `argv[i]`
    // exists.
    if (argc - i < 3 || argc - i > 4 || std::string(argv[i]) != "call") return std::nullopt;
    call.object = argv[i + 1];
    call.method = argv[i + 2];
    if (argc - i == 4) call.message = argv[i + 3];
    return call;
}

// Failures are passed over in silence, so a log that cannot be written does not change the answer.
void logCall(const std::string& path, int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto line = json::marshal(args);
    if (!line) return;
    *line += '\n';
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per call, so that concurrent calls do not interleave.
    [[maybe_unused]] auto n = ::write(fd, line->data(), line->size());
    ::close(fd);
}

// A missing file and a broken one both give no value; the broken one is also named on stderr.
std::optional<json::Value> readJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    json::Value v;
    if (platform::Error e = json::unmarshal(text.str(), v)) {
        std::fprintf(stderr, "fake ubus: %s: %s\n", path.c_str(), e.message().c_str());
        return std::nullopt;
    }
    return v;
}

// A case matches when it names no message, or the same message (as JSON);
// "message": null matches a call without one.
bool matches(const boost::json::object& c, const std::optional<json::Value>& message) {
    const auto* want = c.if_contains("message");
    if (!want) return true;
    if (want->is_null()) return !message;
    // The whole message has to be equal, not just the fields the case names; the order of the keys
    // does not matter.
    return message && *want == *message;
}

// A field of the wrong type is ignored and keeps its default, so `"exit": "4"` exits with 0.
Reply fromCase(const boost::json::object& c) {
    Reply r;
    if (const auto* a = c.if_contains("answer")) r.answer = *a;
    if (const auto* e = c.if_contains("exit"); e && e->is_int64()) r.exit = static_cast<int>(e->get_int64());
    if (const auto* s = c.if_contains("stderr"); s && s->is_string()) r.stderrText = s->get_string().c_str();
    if (const auto* d = c.if_contains("delay_ms"); d && d->is_int64()) r.delayMs = d->get_int64();
    return r;
}

// Case files are tried in name order and the first match wins; only then is METHOD.json taken,
// whole, as the answer. A `dump/slow.json` that names no message therefore hides `dump.json`.
std::optional<Reply> lookup(const fs::path& dir, const Call& call, const std::optional<json::Value>& message) {
    fs::path cases = dir / call.object / call.method;
    std::error_code ec;
    if (fs::is_directory(cases, ec)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(cases, ec)) {
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            auto c = readJson(f);
            if (c && c->is_object() && matches(c->get_object(), message)) return fromCase(c->get_object());
        }
    }
    fs::path plain = cases;
    // Appending keeps a dot in the method name, where `replace_extension` would cut the name
    // short.
    plain += ".json";
    if (auto answer = readJson(plain)) return Reply{.answer = std::move(answer)};
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = env("TV_UBUS_DIR", env("TV_FAKE_ROOT", "") + "/etc/fake-ubus");
    // This comes before the parsing, so calls refused for their usage or their message are in the
    // log too.
    logCall(env("TV_UBUS_LOG", dir + "/calls.log"), argc, argv);

    auto call = parseArgs(argc, argv);
    if (!call) return usage();

    std::optional<json::Value> message;
    if (call->message) {
        json::Value v;
        // Only a JSON object passes; anything else ends with 255 before the fixtures are looked
        // at.
        if (json::unmarshal(*call->message, v) || !v.is_object()) {
            std::fputs("Failed to parse message data\n", stderr);
            return 255;
        }
        message = std::move(v);
    }

    auto reply = lookup(dir, *call, message);
    if (!reply) {
        std::fputs("Command failed: Not found\n", stderr);
        return 4;
    }
    if (reply->delayMs > 0) {
        long limit = call->timeoutSeconds * 1000L;
        // Sleeps for the delay or the timeout, whichever is shorter. A delay of 30000 ms under the
        // default 30 s is still answered, being equal to the limit; with `-t 5` the call sleeps 5
        // s and exits with 7.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(reply->delayMs, limit)));
        if (reply->delayMs > limit) {
            std::fputs("Command failed: Request timed out\n", stderr);
            return 7;
        }
    }
    // The answer is printed even when the fixture sets a failing exit status.
    if (reply->answer) std::printf("%s\n", boost::json::serialize(*reply->answer).c_str());
    std::fputs(reply->stderrText.c_str(), stderr);
    return reply->exit;
}
