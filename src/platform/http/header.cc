/*
 * Keeps header fields in one flat list, in the order they were added. Names are made canonical
 * both when stored and when looked up, so a plain comparison finds a field however the caller
 * spelled it. Lookups scan the whole list.
 */
#include "platform/http/header.h"

#include <algorithm>

#include "platform/http/internal/ascii.h"

namespace platform::http {

namespace {

bool isTokenByte(char c) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return internal::isAlnum(c) || extra.find(c) != std::string_view::npos;
}

}  // namespace

std::string canonicalKey(std::string_view key) {
    // A key such as "my key", with a blank in it, is kept unchanged and so matches only in the
    // same case.
    if (!std::all_of(key.begin(), key.end(), isTokenByte)) return std::string(key);
    std::string out(key);
    bool upper = true;
    for (char& c : out) {
        c = upper ? internal::toUpper(c) : internal::toLower(c);
        // The letter after each hyphen is raised and the others lowered: "x-REAL-ip" becomes
        // "X-Real-Ip".
        upper = c == '-';
    }
    return out;
}

std::string Header::get(std::string_view key) const {
    std::string k = canonicalKey(key);
    for (const auto& [name, value] : entries_) {
        if (name == k) return value;
    }
    return {};
}

std::vector<std::string> Header::values(std::string_view key) const {
    std::string k = canonicalKey(key);
    std::vector<std::string> out;
    for (const auto& [name, value] : entries_) {
        if (name == k) out.push_back(value);
    }
    return out;
}

bool Header::has(std::string_view key) const {
    std::string k = canonicalKey(key);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == k; });
}

void Header::set(std::string_view key, std::string value) {
    // The new entry goes to the end, so replacing a field also moves it there.
    del(key);
    entries_.emplace_back(canonicalKey(key), std::move(value));
}

void Header::add(std::string_view key, std::string value) {
    entries_.emplace_back(canonicalKey(key), std::move(value));
}

void Header::del(std::string_view key) {
    std::string k = canonicalKey(key);
    std::erase_if(entries_, [&](const Entry& e) { return e.first == k; });
}

bool hasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        size_t comma = value.find(',');
        std::string_view item = internal::trim(value.substr(0, comma));
        // Whole items are compared: "keep-alive, Close" holds "close", but "closed" does not.
        if (internal::equalFold(item, token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace platform::http
