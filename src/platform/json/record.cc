/*
 * Derives the type names that JSON error texts print from C++ run-time type information. The
 * demangled name is cut at each "::", and the last one or two parts are kept.
 */
#include "platform/json/record.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform::json::detail {
namespace {

// The C++ name without anonymous namespaces, split at "::".
std::vector<std::string> nameParts(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    // If demangling fails, the mangled name stands in, so there is still a part to return.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = name.find("::", start);
        std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (part != "(anonymous namespace)") parts.push_back(part);
        if (at == std::string::npos) break;
        start = at + 2;
    }
    return parts;
}

}  // namespace

std::string qualifiedName(const std::type_info& type) {
    auto parts = nameParts(type);
    if (parts.size() == 1) return parts[0];
    // platform::json::Foo gives "json.Foo"; a type outside any named namespace has one part and
    // gets no dot.
    return parts[parts.size() - 2] + "." + parts.back();
}

std::string shortName(const std::type_info& type) { return nameParts(type).back(); }

}  // namespace platform::json::detail
