/*
 * Looks up, changes and writes the sections and options of one configuration package. Lookups scan
 * in file order and take the first match; a section name starting with "@" is resolved as a
 * selector instead. Writing builds the whole text in memory, quoting names and values so that the
 * lexer reads the same strings back, and stops at the first thing it cannot express. Pointers and
 * references into the vectors should not be kept across an insertion or removal.
 */
#include "uci/config.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/go_quote.h"
#include "uci/errors.h"
#include "uci/lexer.h"
#include "uci/selector.h"

namespace uci {
namespace {

// Types and option names are written bare, so they must be what the lexer
// reads as one name.
bool isBareName(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isNameChar); }

// Single quotes, each quote inside as '\'' the way the uci tool writes it.
// After a final backslash the lexer's first reading would take that quote as
// escaped, so there the quote goes in double quotes ('"'"'); a line feed has
// no written form.
platform::Result<std::string> quoted(std::string_view s, std::string_view where) {
    if (s.find('\n') != std::string_view::npos)
        return platform::fail(fmt::format("{} {} cannot be saved: it holds a line feed", where, platform::goQuote(s)));
    std::string out = "'";
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\'') {
            out += s[i];
        } else {
            // Both forms traced: it's becomes 'it'\''s', and a\'b becomes 'a\'"'"'b'.
            out += i > 0 && s[i - 1] == '\\' ? R"('"'"')" : R"('\'')";
        }
    }
    out += '\'';
    return out;
}

}  // namespace

// The double quotes are part of the result, which is a complete JSON token. A value outside the
// enum, such as 7, fails with the text "!OptionType(07)".
platform::Result<std::string> MarshalJSON(OptionType t) {
    switch (t) {
        case OptionType::TypeOption:
            return std::string("\"option\"");
        case OptionType::TypeList:
            return std::string("\"list\"");
    }
    return platform::fail(makeError<ErrUnknownOptionType>(fmt::format("!OptionType({:02x})", static_cast<int>(t))));
}

platform::Result<OptionType> UnmarshalOptionType(std::string_view raw) {
    // These are raw JSON tokens, quotes included, so the bare word option fails.
    if (raw.empty() || raw == "null" || raw == "\"option\"") return OptionType::TypeOption;
    if (raw == "\"list\"") return OptionType::TypeList;
    return platform::fail(makeError<ErrUnknownOptionType>(std::string(raw)));
}

void option::MergeValues(const std::vector<std::string>& values) {
    // The search covers only the first `before` values, so repeats inside `values` survive: [a]
    // merged with [a, b, b] gives [a, b, b].
    size_t before = Values.size();
    for (const std::string& v : values) {
        // Computed again in each round because push_back may move the storage.
        auto end = Values.begin() + static_cast<std::ptrdiff_t>(before);
        if (std::find(Values.begin(), end, v) == end) Values.push_back(v);
    }
}

option* section::Get(std::string_view name) {
    // Casting const away is allowed because this overload is called on a non-const section.
    return const_cast<option*>(static_cast<const section*>(this)->Get(name));
}

const option* section::Get(std::string_view name) const {
    for (const option& o : Options) {
        if (o.Name == name) return &o;
    }
    return nullptr;
}

bool section::Del(std::string_view name) {
    auto it = std::find_if(Options.begin(), Options.end(), [&](const option& o) { return o.Name == name; });
    if (it == Options.end()) return false;
    Options.erase(it);
    return true;
}

section* config::Get(std::string_view name) {
    return const_cast<section*>(static_cast<const config*>(this)->Get(name));
}

const section* config::Get(std::string_view name) const {
    if (name.starts_with('@')) {
        // A malformed selector and one that matches nothing both end as null; otherwise `at` is a
        // position in Sections.
        auto sel = unmangleSectionName(name);
        if (!sel) return nullptr;
        auto at = getUnnamed(*this, sel->type, sel->index);
        return at ? &Sections[*at] : nullptr;
    }
    for (const section& s : Sections) {
        if (s.Name == name) return &s;
    }
    return nullptr;
}

section& config::Add(section s) {
    Sections.push_back(std::move(s));
    return Sections.back();
}

void config::Del(std::string_view name) {
    auto it = std::find_if(Sections.begin(), Sections.end(), [&](const section& s) { return s.Name == name; });
    if (it != Sections.end()) Sections.erase(it);
}

std::string config::sectionName(const section& s) const {
    if (!s.Name.empty()) return s.Name;
    size_t before = 0;
    for (const section& other : Sections) {
        // Compared by address, so `s` must be an element of this config's Sections; with a copy
        // the count would not stop early.
        if (&other == &s) break;
        // Named sections count too: with types a, b, a and the last one unnamed, that one shows as
        // @a[1].
        before += other.Type == s.Type;
    }
    return selectorName(s.Type, before);
}

std::string selectorName(std::string_view type, size_t index) { return fmt::format("@{}[{}]", type, index); }

platform::Error config::WriteTo(platform::io::Writer& w) const {
    std::string out;
    for (const section& s : Sections) {
        std::string where = fmt::format("{}.{}", Name, sectionName(s));
        if (!isBareName(s.Type))
            return platform::errorf("{}: section type {} cannot be saved", where, platform::goQuote(s.Type));
        out += "\nconfig ";
        out += s.Type;
        // An unnamed section gets only its type, so its place among the sections of that type is
        // what identifies it.
        if (!s.Name.empty()) {
            // A name that looks like a selector would read back as one.
            if (s.Name.front() == '@') return platform::errorf("{}: a section name cannot start with @", where);
            auto name = quoted(s.Name, where + ": section name");
            if (!name) return name.error();
            out += ' ';
            out += *name;
        }
        out += '\n';
        for (const option& o : s.Options) {
            if (o.Type != OptionType::TypeOption && o.Type != OptionType::TypeList) continue;
            // Skipped because the loop below reads Values[0] for an option. An empty list needs no
            // such test, as it writes zero lines.
            if (o.Type == OptionType::TypeOption && o.Values.empty()) continue;
            if (!isBareName(o.Name))
                return platform::errorf("{}: option name {} cannot be saved", where, platform::goQuote(o.Name));
            // An option keeps only its first value; a list writes one line per value.
            size_t n = o.Type == OptionType::TypeOption ? 1 : o.Values.size();
            for (size_t i = 0; i < n; ++i) {
                auto value = quoted(o.Values[i], fmt::format("{}.{}: value", where, o.Name));
                if (!value) return value.error();
                out += o.Type == OptionType::TypeOption ? "\toption " : "\tlist ";
                out += o.Name;
                out += ' ';
                out += *value;
                out += '\n';
            }
        }
    }
    // Even a config without sections writes this one line feed.
    out += '\n';
    return w.write(out);
}

}  // namespace uci
