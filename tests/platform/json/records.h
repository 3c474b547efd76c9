// Small records that exercise every kind of field the JSON layer knows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace jsontest {

namespace json = platform::json;

struct Envelope {
    std::string Detail;
    std::string Error;
    std::string Scope;
    // Written even when unset, as null, unlike the three strings, which disappear when empty.
    std::optional<int64_t> Success;
};

// Used alone, nested and in lists, so error paths and merging can be tested at more than one
// depth.
struct Inner {
    int N = 0;
    std::string S;
};

// Every field omitted when empty, so a decoded record prints only what was filled.
struct Target {
    std::string Name;
    int Count = 0;
    // Narrow on purpose of range checks: 128 is already too large.
    int8_t Small = 0;
    uint64_t Big = 0;
    double Ratio = 0;
    float Single = 0;
    bool On = false;
    // Optional, so a missing list and an empty one stay distinct after decoding, though omitempty
    // hides both in the output.
    std::optional<std::vector<std::string>> Tags;
    // An engaged 0 counts as filled and is written.
    std::optional<int64_t> Ptr;
    // The one field without omitempty; it appears as "inner" in each written record.
    Inner In;
    std::vector<Inner> Items;
    std::map<std::string, int> Attrs;
    json::Value Extra;
    json::RawMessage Raw;
    // Its key "ID" differs from the next field's "id" only in case, which tests exact against
    // folded matching.
    std::string Upper;
    std::string Lower;
};

// Lists and optionals written without omitempty, to show null against [].
struct Lists {
    // Has no null state, so an empty list is written as [].
    std::vector<int> Plain;
    std::optional<std::vector<int>> Nilable;
    std::optional<Inner> Maybe;
};

}  // namespace jsontest

// The tuple order is the order of keys in the output. The specialization must be visible before
// any code that reads or writes the record uses it.
template <>
constexpr auto platform::json::fields<jsontest::Envelope>() {
    using jsontest::Envelope;
    return std::tuple{json::field("detail", &Envelope::Detail, json::omitempty),
                      json::field("error", &Envelope::Error, json::omitempty),
                      json::field("scope", &Envelope::Scope, json::omitempty),
                      json::field("success", &Envelope::Success)};
}

template <>
constexpr auto platform::json::fields<jsontest::Inner>() {
    using jsontest::Inner;
    return std::tuple{json::field("n", &Inner::N), json::field("s", &Inner::S, json::omitempty)};
}

// Order also settles ambiguous keys: "ID" stands before "id", so the key "Id" fills Upper. Moving
// them changes what the reader tests expect.
template <>
constexpr auto platform::json::fields<jsontest::Target>() {
    using jsontest::Target;
    return std::tuple{
        json::field("name", &Target::Name, json::omitempty),   json::field("count", &Target::Count, json::omitempty),
        json::field("small", &Target::Small, json::omitempty), json::field("big", &Target::Big, json::omitempty),
        json::field("ratio", &Target::Ratio, json::omitempty), json::field("single", &Target::Single, json::omitempty),
        json::field("on", &Target::On, json::omitempty),       json::field("tags", &Target::Tags, json::omitempty),
        json::field("ptr", &Target::Ptr, json::omitempty),     json::field("inner", &Target::In),
        json::field("items", &Target::Items, json::omitempty), json::field("attrs", &Target::Attrs, json::omitempty),
        json::field("extra", &Target::Extra, json::omitempty), json::field("raw", &Target::Raw, json::omitempty),
        json::field("ID", &Target::Upper, json::omitempty),    json::field("id", &Target::Lower, json::omitempty)};
}

template <>
constexpr auto platform::json::fields<jsontest::Lists>() {
    using jsontest::Lists;
    return std::tuple{json::field("plain", &Lists::Plain), json::field("nilable", &Lists::Nilable),
                      json::field("maybe", &Lists::Maybe)};
}
