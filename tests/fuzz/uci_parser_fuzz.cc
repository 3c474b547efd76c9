// Feeds arbitrary text to the configuration parser. Beyond not crashing, a
// package that parses and can be written must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/io.h"
#include "uci/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = uci::parse("fuzz", text);
    if (!parsed) return 0;
    platform::io::StringWriter first;
    if (parsed->WriteTo(first)) return 0;  // refused: a value no quoting carries
    auto again = uci::parse("fuzz", first.out);
    if (!again) std::abort();  // what we wrote does not parse
    platform::io::StringWriter second;
    if (again->WriteTo(second) || second.out != first.out) std::abort();  // and reads back differently
    return 0;
}
