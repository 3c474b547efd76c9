// The parsed form of one configuration package: sections of options in file order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/io.h"

namespace uci {

// Kind of an option: one value, or a list of any number of values.
enum class OptionType : int { TypeOption = 0, TypeList = 1 };

// The JSON form ("option" or "list"); other kinds fail with ErrUnknownOptionType.
platform::Result<std::string> MarshalJSON(OptionType t);
// From JSON: null or empty input reads as an option; anything unknown fails.
platform::Result<OptionType> UnmarshalOptionType(std::string_view raw);

struct option {
    std::string Name;
    std::vector<std::string> Values;
    OptionType Type = OptionType::TypeOption;

    void SetValues(std::vector<std::string> values) { Values = std::move(values); }
    // Adds each value that was not among the values held before the merge.
    void MergeValues(const std::vector<std::string>& values);
};

struct section {
    std::string Name;  // empty when unnamed
    std::string Type;
    std::vector<option> Options;

    option* Get(std::string_view name);
    const option* Get(std::string_view name) const;
    void Add(option o) { Options.push_back(std::move(o)); }
    // Removes the first option of that name; false when there is none.
    bool Del(std::string_view name);
};

struct config {
    std::string Name;
    std::vector<section> Sections;
    bool tainted = false;

    // The section a name or "@type[index]" selector finds; null when none.
    section* Get(std::string_view name);
    const section* Get(std::string_view name) const;
    section& Add(section s);
    // Removes the first section with exactly that name (selectors are not resolved).
    void Del(std::string_view name);

    // The name, or selectorName(type, sections of that type before it).
    std::string sectionName(const section& s) const;

    // The file text, composed in memory and written in one go. Refuses (and
    // writes nothing) when a name or value would not read back as it is.
    platform::Error WriteTo(platform::io::Writer& w) const;
};

// "@type[index]", how an unnamed section shows.
std::string selectorName(std::string_view type, size_t index);

}  // namespace uci
