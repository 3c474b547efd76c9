// How a C++ type looks on the wire: records declared once with a field table
// (like a Go struct with json tags), and the kinds of values a field may hold.
//
//   bool, every integer width, float, double, std::string
//   std::vector<T>                    always a list: [] when empty
//   std::optional<std::vector<T>>     Go's nil-able slice: null when nullopt
//   std::optional<T>                  Go's pointer: null when nullopt
//   std::map<std::string, T>          an object with its keys sorted
//   a record (fields<T>() declared)   an object with its keys in field order
//   RawMessage                        JSON text passed through (json.RawMessage)
//   Value                             free-form data (interface{})
//
// Go's int is written `int` here on purpose: error texts name C++ int "int"
// and int64_t "int64", as Go's do.
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace platform::json {

// Free-form data. Numbers keep integers exact (int64, else uint64) where Go
// would hold a float64; writing an object sorts its keys, as Go writes a map.
using Value = boost::json::value;

// JSON text written as is (compacted) and read as the exact bytes of a value.
// An empty text is Go's nil RawMessage: written as null.
struct RawMessage {
    std::string text;
    bool operator==(const RawMessage&) const = default;
};

struct OmitEmpty {};
inline constexpr OmitEmpty omitempty{};

template <class C, class M>
struct Field {
    std::string_view key;
    M C::*member;
    bool omitEmpty;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member) {
    return {key, member, false};
}
template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member, OmitEmpty) {
    return {key, member, true};
}

struct NoFields {};

// Specialise for each record type: return a std::tuple of field(...) in wire order.
template <class T>
constexpr auto fields() {
    return NoFields{};
}

template <class T>
concept Record = !std::is_same_v<decltype(fields<T>()), NoFields>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept Integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, char8_t> &&
    !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>;

namespace detail {
// "pkg.Name" for a record type, from its C++ name ("ns::Name" -> "ns.Name").
std::string qualifiedName(const std::type_info& type);
// "Name" alone, as Go names the struct in a field error.
std::string shortName(const std::type_info& type);
}  // namespace detail

// The Go spelling of a type, for error texts.
template <class T>
std::string typeName() {
    if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (Integer<T>) {
        if constexpr (std::is_same_v<T, int>) return "int";
        if constexpr (std::is_same_v<T, unsigned>) return "uint";
        return (std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
    } else if constexpr (std::is_same_v<T, double>) {
        return "float64";
    } else if constexpr (std::is_same_v<T, float>) {
        return "float32";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, RawMessage>) {
        return "json.RawMessage";
    } else if constexpr (std::is_same_v<T, Value>) {
        return "interface {}";
    } else if constexpr (IsOptional<T>::value) {
        if constexpr (IsVector<typename T::value_type>::value) return typeName<typename T::value_type>();
        return "*" + typeName<typename T::value_type>();
    } else if constexpr (IsVector<T>::value) {
        return "[]" + typeName<typename T::value_type>();
    } else if constexpr (IsStringMap<T>::value) {
        return "map[string]" + typeName<typename T::mapped_type>();
    } else {
        static_assert(Record<T>, "no JSON form for this type: declare json::fields<T>()");
        return detail::qualifiedName(typeid(T));
    }
}

}  // namespace platform::json
