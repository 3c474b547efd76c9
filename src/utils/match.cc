/*
 * Compiles an RE2 pattern, runs it over a subject and copies the captures into strings.
 * matchAllWithStr moves a position through the subject, while matchStringOnce searches once from
 * the start. Captures are views into the subject until texts copies them, so the results can
 * outlive it.
 */
#include "utils/match.h"

#include <re2/re2.h>

#include <memory>

#include "platform/utf8.h"

namespace utils {
namespace {

using Groups = std::vector<re2::StringPiece>;

// Matches from `pos` on, seeing the whole subject for ^, $ and \b.
bool matchAt(const RE2& re, std::string_view subject, size_t pos, Groups& groups) {
    re2::StringPiece text(subject.data(), subject.size());
    return re.Match(text, pos, text.size(), RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()));
}

std::vector<std::string> texts(const Groups& groups) {
    std::vector<std::string> out;
    out.reserve(groups.size());
    // A group that took no part has a null pointer; it still gets an entry, so group numbers match
    // their indexes.
    for (const auto& g : groups) out.emplace_back(g.data() ? std::string(g.data(), g.size()) : std::string());
    return out;
}

std::unique_ptr<RE2> compile(const std::string& pattern) {
    // Quiet stops RE2 from logging a bad pattern; the caller sees only the null pointer.
    auto re = std::make_unique<RE2>(pattern, RE2::Quiet);
    if (!re->ok()) return nullptr;
    return re;
}

}  // namespace

std::vector<std::vector<std::string>> matchAllWithStr(std::string_view subject, const std::string& pattern) {
    std::vector<std::vector<std::string>> out;
    auto re = compile(pattern);
    if (!re) return out;
    // One slot more than the groups, since slot 0 holds the whole match.
    Groups groups(static_cast<size_t>(re->NumberOfCapturingGroups()) + 1);
    const char* base = subject.data();
    size_t pos = 0;
    size_t prevEnd = std::string_view::npos;
    // "a*" over "baac" gives "", "aa" and "": the empty match at 3 is dropped because "aa" ended
    // there, and <= lets the one at the end, 4, be found.
    while (pos <= subject.size() && matchAt(*re, subject, pos, groups)) {
        size_t begin = static_cast<size_t>(groups[0].data() - base);
        size_t end = begin + groups[0].size();
        bool accept = true;
        if (end == pos) {
            // An empty match: never right where the previous match ended; step over one character.
            accept = begin != prevEnd;
            // At the end of the subject the step of 1 takes pos past the size and ends the loop.
            pos += pos < subject.size() ? platform::utf8::decodeRune(subject.substr(pos)).second : 1;
        } else {
            pos = end;
        }
        prevEnd = end;
        if (accept) out.push_back(texts(groups));
    }
    return out;
}

std::vector<std::string> matchStringOnce(std::string_view subject, const std::string& pattern) {
    auto re = compile(pattern);
    if (!re) return {};
    Groups groups(static_cast<size_t>(re->NumberOfCapturingGroups()) + 1);
    if (!matchAt(*re, subject, 0, groups)) return {};
    return texts(groups);
}

}  // namespace utils
