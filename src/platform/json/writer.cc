/*
 * Appends the JSON text of numbers, keys, dynamic values and raw JSON to a string owned by the
 * caller. The dynamic writer walks a value tree with its own stack and hands each scalar and key
 * to the smaller appenders. Raw JSON is instead copied byte by byte under the syntax scanner,
 * which both validates it and tells which blanks to drop. On an error the raw writer restores
 * `out`, while the dynamic writer leaves the part already written.
 */
#include "platform/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/json/scanner.h"

namespace platform::json::detail {

void appendInt(std::string& out, long long v) {
    // The longest results, such as -9223372036854775808, take 20 characters, so to_chars cannot
    // run out of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendUint(std::string& out, unsigned long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

Error appendFloat(std::string& out, double v, int bits) {
    if (std::isnan(v) || std::isinf(v)) {
        // Returned before anything is appended, so `out` is untouched.
        return Error(std::string("json: unsupported value: ") + (std::isnan(v) ? "NaN" : v > 0 ? "+Inf" : "-Inf"));
    }
    // Plain decimals for exponents in [-6, 21), else the exponent form, as Go writes them.
    double a = std::fabs(v);
    bool exp = false;
    // Zero lies below 1e-6 but must stay in plain form; without this test it would come out as
    // 0e+00.
    if (a != 0) {
        // The width also selects the to_chars overload below: a float 0.1 is written as 0.1,
        // whereas its exact value as a double would need 0.10000000149011612.
        if (bits == 32) {
            auto f = static_cast<float>(a);
            exp = f < 1e-6f || f >= 1e21f;
        } else {
            exp = a < 1e-6 || a >= 1e21;
        }
    }
    char buf[64];
    auto fmt = exp ? std::chars_format::scientific : std::chars_format::fixed;
    auto r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), fmt)
                        : std::to_chars(buf, buf + sizeof buf, v, fmt);
    char* end = r.ptr;
    // e-07 becomes e-7; positive exponents keep their two digits (e+21).
    if (exp && end - buf >= 4 && end[-4] == 'e' && end[-3] == '-' && end[-2] == '0') {
        // 1e-07 has '0' before its last digit, which moves down to give 1e-7; 1e-10 has '1' there
        // and is left alone.
        end[-2] = end[-1];
        --end;
    }
    out.append(buf, end);
    return {};
}

void appendKey(std::string& out, std::string_view key) {
    appendQuoted(out, key);
    out += ':';
}

Error appendDynamic(std::string& out, const Value& root) {
    // Iterative, so that deep input cannot exhaust a small thread stack.
    struct Frame {
        const boost::json::array* array = nullptr;
        // Pointers into the tree being written, set for objects only; a null `array` is what marks
        // a frame as an object.
        std::vector<const boost::json::key_value_pair*> members;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    // Set while a value waits to be written, null when the innermost open container is to go on.
    // For {"b":[1],"a":2} the sorted frame yields "a":2 first, then "b" opens a second frame for
    // [1].
    const Value* cur = &root;
    for (;;) {
        if (cur) {
            switch (cur->kind()) {
                case boost::json::kind::null:
                    out += "null";
                    break;
                case boost::json::kind::bool_:
                    out += cur->get_bool() ? "true" : "false";
                    break;
                case boost::json::kind::int64:
                    appendInt(out, cur->get_int64());
                    break;
                case boost::json::kind::uint64:
                    appendUint(out, cur->get_uint64());
                    break;
                case boost::json::kind::double_:
                    if (Error e = appendFloat(out, cur->get_double(), 64)) return e;
                    break;
                case boost::json::kind::string:
                    appendQuoted(out, cur->get_string());
                    break;
                case boost::json::kind::array:
                    out += '[';
                    stack.push_back(Frame{&cur->get_array(), {}, 0});
                    break;
                case boost::json::kind::object: {
                    out += '{';
                    Frame f;
                    for (const auto& kv : cur->get_object()) f.members.push_back(&kv);
                    std::sort(f.members.begin(), f.members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
                    stack.push_back(std::move(f));
                    break;
                }
            }
            cur = nullptr;
        }
        if (stack.empty()) return {};
        Frame& f = stack.back();
        size_t size = f.array ? f.array->size() : f.members.size();
        // Also true at once for an empty container, which therefore closes as [] or {}. The popped
        // frame's parent was already advanced, so it goes on with its next member.
        if (f.next == size) {
            out += f.array ? ']' : '}';
            stack.pop_back();
            continue;
        }
        if (f.next > 0) out += ',';
        if (f.array) {
            cur = &(*f.array)[f.next];
        } else {
            appendKey(out, f.members[f.next]->key());
            cur = &f.members[f.next]->value();
        }
        // Must happen before the next round, since a nested container pushes a frame, which may
        // move the stack's storage and leave `f` dangling.
        ++f.next;
    }
}

Error appendRaw(std::string& out, std::string_view raw) {
    if (raw.empty()) {
        out += "null";
        return {};
    }
    // Remembered so that a failure can cut off the partial copy and keep what the caller had
    // before.
    size_t start = out.size();
    Scanner scan;
    for (size_t i = 0; i < raw.size(); ++i) {
        auto c = static_cast<unsigned char>(raw[i]);
        Scanner::Op op = scan.step(c);
        if (op == Scanner::Failed) break;
        // Drops the blanks between tokens and those after the value.
        if (op == Scanner::SkipSpace || op == Scanner::End) continue;
        if (c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += c == '<' ? "3c" : c == '>' ? "3e" : "26";
        } else if (c == 0xe2 && i + 2 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(raw[i + 2]) & ~1) == 0xa8) {
            out += static_cast<unsigned char>(raw[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            // The two remaining bytes of the sequence are written as part of the escape but must
            // still pass through the scanner, which has to see the whole input.
            scan.step(static_cast<unsigned char>(raw[++i]));
            scan.step(static_cast<unsigned char>(raw[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    // Catches input that stops too early, such as [1, which no single step can reject.
    if (scan.eof() == Scanner::Failed) {
        out.resize(start);
        return Error::wrap("json: error calling MarshalJSON for type json.RawMessage: " + scan.err().message(),
                           scan.err());
    }
    return {};
}

}  // namespace platform::json::detail
