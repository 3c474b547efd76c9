// A streaming reader of multipart/form-data bodies: part headers are read
// whole, part contents are handed on in pieces and never gathered here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/io.h"

namespace platform::form {

struct PartHeaders {
    std::map<std::string, std::string> fields;  // names lower-cased, first value of each
    std::string get(const std::string& name) const {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }
};

class MultipartReader {
public:
    MultipartReader(io::Reader& body, std::string_view boundary);

    // The headers of the next part, skipping what is left of the current one;
    // nullopt after the closing boundary.
    Result<std::optional<PartHeaders>> nextPart();
    // Hands the current part's content to `sink` in pieces until its end.
    Error readContent(const std::function<Error(std::string_view)>& sink);

private:
    enum class State { preamble, headers, content, done };
    enum class Tail { next, final, notBoundary, malformed };

    Result<size_t> fill(size_t want);
    std::pair<Tail, size_t> classifyTail(size_t at);
    Error skipPreamble();
    Result<PartHeaders> readHeaders();

    io::Reader& in_;
    std::string dashBoundary_;
    std::string nl_;   // "\r\n", or "\n" when the first boundary line ends so
    std::string buf_;  // bytes [pos_, end_) are read and not yet used
    size_t end_ = 0;
    size_t pos_ = 0;
    bool eof_ = false;
    State state_ = State::preamble;
};

}  // namespace platform::form
