/*
 * Splits a line in one pass, adding unquoted, quoted and escaped characters to the current word
 * until a blank ends it.
 */
#include "words.h"

namespace fakeuci {

std::optional<std::vector<std::string>> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string cur;
    // Kept apart from `cur` being empty, so that '' yields an empty word.
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            cur.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            cur.append(line.substr(i + 1, end - i - 1));
            // Stops on the closing quote, so text right after it joins the same word.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                cur += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else {
            cur += c;
        }
    }
    if (inWord) words.push_back(std::move(cur));
    return words;
}

}  // namespace fakeuci
