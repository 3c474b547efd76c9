#include "uci/parser.h"

#include <unordered_map>

#include "uci/errors.h"
#include "uci/scanner.h"

namespace uci {
namespace {

// Applies tokens to the package being built. Named sections are indexed so a
// large file parses in one pass; only names that look like selectors need the
// display names of the sections before them.
class Builder {
public:
    explicit Builder(std::string name) { cfg_.Name = std::move(name); }

    bool apply(const token& t) {
        switch (t.typ) {
            case tokError:
                return fail(std::string(t.items[0].val));
            case tokPackage:
                return fail("UCI imports/exports are not yet supported");
            case tokSection:
                section(t);
                return true;
            case tokOption:
                setOption(t, OptionType::TypeOption);
                return true;
            case tokList:
                setOption(t, OptionType::TypeList);
                return true;
            case tokEOF:
                break;
        }
        return false;
    }

    platform::Result<config> result() && {
        if (err_) return platform::fail(err_);
        return std::move(cfg_);
    }

private:
    bool fail(std::string text) {
        err_ = makeError<ParseError>(std::move(text));
        return false;
    }

    void section(const token& t) {
        std::string_view type = t.items[0].val;
        if (t.count > 1) {
            std::string_view name = t.items[1].val;
            if (size_t at = find(name); at != npos) {
                current_ = at;
                return;
            }
            named_.emplace(name, cfg_.Sections.size());
            cfg_.Add(uci::section{std::string(name), std::string(type), {}});
        } else {
            cfg_.Add(uci::section{"", std::string(type), {}});
        }
        current_ = cfg_.Sections.size() - 1;
    }

    size_t find(std::string_view name) const {
        if (!name.starts_with('@')) {
            auto it = named_.find(name);
            return it == named_.end() ? npos : it->second;
        }
        for (size_t i = 0; i < cfg_.Sections.size(); ++i) {
            if (cfg_.sectionName(cfg_.Sections[i]) == name) return i;
        }
        return npos;
    }

    // An option line replaces the values; a list line adds a value not yet
    // there. Either way an existing option keeps its kind.
    void setOption(const token& t, OptionType kind) {
        uci::section& s = cfg_.Sections[current_];
        std::string value(t.items[1].val);
        if (option* o = s.Get(t.items[0].val)) {
            if (kind == OptionType::TypeOption) {
                o->SetValues({std::move(value)});
            } else {
                o->MergeValues({std::move(value)});
            }
            return;
        }
        s.Add(option{std::string(t.items[0].val), {std::move(value)}, kind});
    }

    static constexpr size_t npos = static_cast<size_t>(-1);
    config cfg_;
    std::unordered_map<std::string_view, size_t> named_;
    size_t current_ = 0;
    platform::Error err_;
};

}  // namespace

platform::Result<config> parse(std::string name, std::string_view text) {
    scanner s(text);
    Builder b(std::move(name));
    s.each([&](const token& t) { return b.apply(t); });
    return std::move(b).result();
}

}  // namespace uci
