#pragma once
// Generic encoding of messages and records, driven by each struct's one field
// list. A message or record is a plain struct whose members are followed by
//     KORVANE_FIELDS(KV_Login_Requst, account, password, client_time)
// which gives it kName (the struct's name) and Fields() (every field under its
// member's name, in wire order); KORVANE_NAMED_FIELDS gives the name apart.
// That list is the only place that names its wire order, its JSON keys and
// its documented field listing; two records are equal when every field of
// the list is.
//
// Field types: int32_t, int64_t, bool, float, uint8_t, uint16_t, mox::String_T,
// wire::ByteText, wire::Id16, records, and std::vector of any of these.
//
// Encode(m)          the message's bytes (no frame, no command id).
// Decode(bytes, m)   false when the bytes ended early; fields not reached keep
//                    the values m had (the defaults of a fresh message); a list
//                    keeps the elements read in full. Trailing bytes are ignored.
// ToJson(m)          object keyed by field name. Texts are put in as they are;
//                    dump with nlohmann::ordered_json::error_handler_t::replace when
//                    they may hold bytes that are not UTF-8.
// TextsValid(m)      true when every text field (not bytes) is valid UTF-8
//                    without a zero byte; DecodeChecked(bytes, m) decodes and
//                    then asks it.
// FromJson(j, m)     missing keys keep m's values; a wrong JSON type, a number
//                    out of range or a key the message does not have throws
//                    std::invalid_argument naming the field.
// Pure functions; safe on any thread.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "mox/String.h"
#include "protocol/FieldListCheck.h"
#include "protocol/Utf8.h"
#include "protocol/Wire.h"

namespace protocol {

namespace wire {

template <class T, class M>
struct Field {
    std::string_view name;
    M T::*member;
    using Type = M;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
    return Field<T, M>{name, member};
}

template <class T>
concept Record = requires {
    T::Fields();
    T::kName;
};

}  // namespace wire

// KORVANE_FOR_EACH(macro, a, b, ...) is macro(a) macro(b) ...; up to 256
// arguments.
#define KORVANE_PARENS ()
#define KORVANE_EXPAND(...) \
    KORVANE_EXPAND3(KORVANE_EXPAND3(KORVANE_EXPAND3(KORVANE_EXPAND3(__VA_ARGS__))))
#define KORVANE_EXPAND3(...) \
    KORVANE_EXPAND2(KORVANE_EXPAND2(KORVANE_EXPAND2(KORVANE_EXPAND2(__VA_ARGS__))))
#define KORVANE_EXPAND2(...) \
    KORVANE_EXPAND1(KORVANE_EXPAND1(KORVANE_EXPAND1(KORVANE_EXPAND1(__VA_ARGS__))))
#define KORVANE_EXPAND1(...) __VA_ARGS__
#define KORVANE_FOR_EACH(macro, ...) \
    __VA_OPT__(KORVANE_EXPAND(KORVANE_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define KORVANE_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(KORVANE_FOR_EACH_AGAIN KORVANE_PARENS(macro, __VA_ARGS__))
#define KORVANE_FOR_EACH_AGAIN() KORVANE_FOR_EACH_STEP

#define KORVANE_FIELD_OF(member) ::protocol::wire::field(#member, &T::member),
// Inside a message or record struct, after its members: kName and Fields(),
// and a compile-time check that the list names every member once.
#define KORVANE_FIELDS(Type, ...) KORVANE_NAMED_FIELDS(Type, #Type, __VA_ARGS__)
// The same with the name given apart, for a struct template that several
// messages share field for field, each under its own name (a wire::FixedText
// parameter's view()).
#define KORVANE_NAMED_FIELDS(Type, name, ...)                               \
    static constexpr std::string_view kName = name;                         \
    static constexpr auto Fields() {                                        \
        using T [[maybe_unused]] = Type;                                    \
        return std::tuple{KORVANE_FOR_EACH(KORVANE_FIELD_OF, __VA_ARGS__)}; \
    }                                                                       \
    KORVANE_CHECK_FIELD_LIST(Type)

// Field by field, in the order of the list.
template <wire::Record T>
constexpr bool operator==(const T& a, const T& b) {
    return std::apply([&](const auto&... f) { return ((a.*f.member == b.*f.member) && ...); },
                      T::Fields());
}

namespace wire {

// One line of a field listing: nested record fields follow their field with
// depth + 1.
struct FieldDescription {
    std::string name;
    std::string type;
    int depth = 0;
    bool operator==(const FieldDescription&) const = default;
};

template <class T>
struct Traits;

namespace detail {

inline std::string joinPath(std::string_view path, std::string_view name) {
    if (path.empty())
        return std::string(name);
    std::string out(path);
    out += '.';
    out += name;
    return out;
}

[[noreturn]] inline void badJson(std::string_view path, std::string_view expected) {
    throw std::invalid_argument("field '" + std::string(path) + "': expected " +
                                std::string(expected));
}

template <class T>
T jsonInteger(const nlohmann::ordered_json& j, std::string_view path, std::string_view expected) {
    long long v = 0;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
            badJson(path, expected);
        v = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        v = j.get<long long>();
    } else {
        badJson(path, expected);
    }
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
        badJson(path, expected);
    return static_cast<T>(v);
}

template <class T, std::size_t N>
struct FixedSize {
    static constexpr std::size_t kMinBytes = N;
    static std::size_t size(const T&) { return N; }
};

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace detail

template <>
struct Traits<int32_t> : detail::FixedSize<int32_t, 4> {
    static std::string typeName() { return "i32"; }
    static char* put(char* p, int32_t v) { return PutI32(p, v); }
    static bool get(Reader& r, int32_t& v) { return r.GetI32(v); }
    static nlohmann::ordered_json toJson(int32_t v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, int32_t& v, std::string_view path) {
        v = detail::jsonInteger<int32_t>(j, path, "a 32-bit integer");
    }
};

template <>
struct Traits<int64_t> : detail::FixedSize<int64_t, 8> {
    static std::string typeName() { return "i64"; }
    static char* put(char* p, int64_t v) { return PutI64(p, v); }
    static bool get(Reader& r, int64_t& v) { return r.GetI64(v); }
    static nlohmann::ordered_json toJson(int64_t v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, int64_t& v, std::string_view path) {
        v = detail::jsonInteger<int64_t>(j, path, "a 64-bit integer");
    }
};

template <>
struct Traits<uint8_t> : detail::FixedSize<uint8_t, 1> {
    static std::string typeName() { return "u8"; }
    static char* put(char* p, uint8_t v) { return PutU8(p, v); }
    static bool get(Reader& r, uint8_t& v) { return r.GetU8(v); }
    static nlohmann::ordered_json toJson(uint8_t v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, uint8_t& v, std::string_view path) {
        v = detail::jsonInteger<uint8_t>(j, path, "an integer 0..255");
    }
};

template <>
struct Traits<uint16_t> : detail::FixedSize<uint16_t, 2> {
    static std::string typeName() { return "u16"; }
    static char* put(char* p, uint16_t v) { return PutU16(p, v); }
    static bool get(Reader& r, uint16_t& v) { return r.GetU16(v); }
    static nlohmann::ordered_json toJson(uint16_t v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, uint16_t& v, std::string_view path) {
        v = detail::jsonInteger<uint16_t>(j, path, "an integer 0..65535");
    }
};

template <>
struct Traits<bool> : detail::FixedSize<bool, 1> {
    static std::string typeName() { return "bool"; }
    static char* put(char* p, bool v) { return PutBool(p, v); }
    static bool get(Reader& r, bool& v) { return r.GetBool(v); }
    static nlohmann::ordered_json toJson(bool v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, bool& v, std::string_view path) {
        if (!j.is_boolean())
            detail::badJson(path, "true or false");
        v = j.get<bool>();
    }
};

template <>
struct Traits<float> : detail::FixedSize<float, 4> {
    static std::string typeName() { return "f32"; }
    static char* put(char* p, float v) { return PutFloat(p, v); }
    static bool get(Reader& r, float& v) { return r.GetFloat(v); }
    static nlohmann::ordered_json toJson(float v) { return v; }
    static void fromJson(const nlohmann::ordered_json& j, float& v, std::string_view path) {
        if (!j.is_number())
            detail::badJson(path, "a number");
        v = j.get<float>();
    }
};

template <>
struct Traits<Id16> : detail::FixedSize<Id16, 16> {
    static std::string typeName() { return "id16"; }
    static char* put(char* p, const Id16& v) {
        std::memcpy(p, v.data(), v.size());
        return p + v.size();
    }
    static bool get(Reader& r, Id16& v) {
        std::string_view bytes;
        if (!r.GetBytes(v.size(), bytes))
            return false;
        std::memcpy(v.data(), bytes.data(), v.size());
        return true;
    }
    static nlohmann::ordered_json toJson(const Id16& v) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string s;
        for (uint8_t b : v) {
            s += kHex[b >> 4];
            s += kHex[b & 15];
        }
        return s;
    }
    static void fromJson(const nlohmann::ordered_json& j, Id16& v, std::string_view path) {
        constexpr std::string_view kExpected = "32 hexadecimal digits";
        if (!j.is_string())
            detail::badJson(path, kExpected);
        const auto& s = j.get_ref<const std::string&>();
        if (s.size() != 32)
            detail::badJson(path, kExpected);
        Id16 out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int hi = detail::hexDigit(s[2 * i]);
            const int lo = detail::hexDigit(s[2 * i + 1]);
            if (hi < 0 || lo < 0)
                detail::badJson(path, kExpected);
            out[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
        v = out;
    }
};

namespace detail {
template <class S>
struct TextTraits {
    static constexpr std::size_t kMinBytes = 4;
    static std::size_t size(const S& v) { return 4 + v.size(); }
    static char* put(char* p, const S& v) { return PutText(p, v); }
    static bool get(Reader& r, S& v) { return r.GetText(v); }
    static nlohmann::ordered_json toJson(const S& v) { return static_cast<const std::string&>(v); }
    static void fromJson(const nlohmann::ordered_json& j, S& v, std::string_view path) {
        if (!j.is_string())
            badJson(path, "a string");
        v.assign(j.get_ref<const std::string&>());
    }
};
}  // namespace detail

template <>
struct Traits<mox::String_T> : detail::TextTraits<mox::String_T> {
    static std::string typeName() { return "text"; }
};

template <>
struct Traits<ByteText> : detail::TextTraits<ByteText> {
    static std::string typeName() { return "bytes"; }
};

template <class E>
struct Traits<std::vector<E>> {
    static constexpr std::size_t kMinBytes = 4;
    static std::string typeName() { return "list of " + Traits<E>::typeName(); }
    static std::size_t size(const std::vector<E>& v) {
        if constexpr (std::is_arithmetic_v<E>) {
            return 4 + v.size() * Traits<E>::kMinBytes;
        } else {
            std::size_t n = 4;
            for (const E& e : v) n += Traits<E>::size(e);
            return n;
        }
    }
    static char* put(char* p, const std::vector<E>& v) {
        p = PutU32(p, static_cast<uint32_t>(v.size()));
        for (const E& e : v) p = Traits<E>::put(p, e);
        return p;
    }
    static bool get(Reader& r, std::vector<E>& v) {
        uint32_t count;
        if (!r.GetCount(count, Traits<E>::kMinBytes))
            return false;
        std::vector<E> out;
        out.reserve(count);  // bounded by the input size through GetCount
        bool complete = true;
        for (uint32_t i = 0; i < count && complete; ++i) {
            if constexpr (std::is_same_v<E, mox::String_T> || std::is_same_v<E, ByteText>) {
                // Built in place from the bytes: one allocation per long text.
                std::string_view bytes;
                complete = r.GetTextView(bytes);
                if (complete)
                    out.emplace_back(bytes.data(), bytes.size());
            } else {
                E e{};
                complete = Traits<E>::get(r, e);
                if (complete)
                    out.push_back(std::move(e));
            }
        }
        v = std::move(out);
        return complete;
    }
    static nlohmann::ordered_json toJson(const std::vector<E>& v) {
        nlohmann::ordered_json j = nlohmann::ordered_json::array();
        for (const E& e : v) j.push_back(Traits<E>::toJson(e));
        return j;
    }
    static void fromJson(const nlohmann::ordered_json& j, std::vector<E>& v,
                         std::string_view path) {
        if (!j.is_array())
            detail::badJson(path, "an array");
        std::vector<E> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            Traits<E>::fromJson(j[i], out[i], std::string(path) + "[" + std::to_string(i) + "]");
        v = std::move(out);
    }
};

template <Record T>
struct Traits<T> {
    static constexpr std::size_t computeMinBytes() {
        return std::apply(
            [](auto... f) {
                return (std::size_t{0} + ... + Traits<typename decltype(f)::Type>::kMinBytes);
            },
            T::Fields());
    }
    static constexpr std::size_t kMinBytes = computeMinBytes();

    static std::string typeName() { return std::string(T::kName); }
    static std::size_t size(const T& v) {
        return std::apply(
            [&](auto... f) {
                return (std::size_t{0} + ... +
                        Traits<typename decltype(f)::Type>::size(v.*(f.member)));
            },
            T::Fields());
    }
    static char* put(char* p, const T& v) {
        std::apply(
            [&](auto... f) {
                ((p = Traits<typename decltype(f)::Type>::put(p, v.*(f.member))), ...);
            },
            T::Fields());
        return p;
    }
    static bool get(Reader& r, T& v) {
        // Stops at the first field that does not fit; the rest keep their values.
        return std::apply(
            [&](auto... f) {
                return (Traits<typename decltype(f)::Type>::get(r, v.*(f.member)) && ...);
            },
            T::Fields());
    }
    static nlohmann::ordered_json toJson(const T& v) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        std::apply(
            [&](auto... f) {
                ((j[std::string(f.name)] =
                      Traits<typename decltype(f)::Type>::toJson(v.*(f.member))),
                 ...);
            },
            T::Fields());
        return j;
    }
    static void fromJson(const nlohmann::ordered_json& j, T& v, std::string_view path) {
        if (!j.is_object()) {
            if (path.empty())
                throw std::invalid_argument(std::string(T::kName) + ": expected a JSON object");
            detail::badJson(path, "an object");
        }
        for (const auto& item : j.items()) {
            bool known = false;
            std::apply([&](auto... f) { ((known = known || f.name == item.key()), ...); },
                       T::Fields());
            if (!known)
                throw std::invalid_argument("field '" + detail::joinPath(path, item.key()) +
                                            "': " + std::string(T::kName) + " has no such field");
        }
        std::apply(
            [&](auto... f) {
                (
                    [&] {
                        auto it = j.find(f.name);
                        if (it != j.end())
                            Traits<typename decltype(f)::Type>::fromJson(
                                *it, v.*(f.member), detail::joinPath(path, f.name));
                    }(),
                    ...);
            },
            T::Fields());
    }
    static void describe(std::vector<FieldDescription>& out, int depth) {
        std::apply(
            [&](auto... f) {
                (describeField<typename decltype(f)::Type>(out, f.name, depth), ...);
            },
            T::Fields());
    }

private:
    template <class M>
    static void describeField(std::vector<FieldDescription>& out, std::string_view name,
                              int depth) {
        out.push_back({std::string(name), Traits<M>::typeName(), depth});
        if constexpr (Record<M>) {
            Traits<M>::describe(out, depth + 1);
        } else if constexpr (requires { typename M::value_type; }) {
            if constexpr (Record<typename M::value_type>)
                Traits<typename M::value_type>::describe(out, depth + 1);
        }
    }
};

template <Record M>
std::string Encode(const M& m) {
    std::string out;
    out.resize(Traits<M>::size(m));
    [[maybe_unused]] char* end = Traits<M>::put(out.data(), m);
    assert(end == out.data() + out.size());
    return out;
}

// Appends the encoding of m to out (for callers that prefix a header).
template <Record M>
void EncodeAppend(const M& m, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + Traits<M>::size(m));
    Traits<M>::put(out.data() + at, m);
}

template <Record M>
bool Decode(std::string_view bytes, M& m) {
    Reader r(bytes);
    return Traits<M>::get(r, m);
}

namespace detail {
template <class M>
bool textsValid(const M& v) {
    if constexpr (std::is_same_v<M, mox::String_T>) {
        return IsValidRequestText(v);
    } else if constexpr (Record<M>) {
        return std::apply([&](auto... f) { return (textsValid(v.*(f.member)) && ...); },
                          M::Fields());
    } else if constexpr (requires { typename M::value_type; } && !std::is_same_v<M, ByteText> &&
                         !std::is_same_v<M, Id16>) {
        for (const auto& e : v)
            if (!textsValid(e))
                return false;
        return true;
    } else {
        return true;
    }
}
}  // namespace detail

template <Record M>
bool TextsValid(const M& m) {
    return detail::textsValid(m);
}

// What a request decode tells its command runner.
enum class DecodeResult { Complete, EndedEarly, InvalidText };

// Decode followed by the text check. A message that ends early keeps the
// texts it read, so they are checked as well.
template <Record M>
DecodeResult DecodeChecked(std::string_view bytes, M& m) {
    const bool complete = Decode(bytes, m);
    if (!TextsValid(m))
        return DecodeResult::InvalidText;
    return complete ? DecodeResult::Complete : DecodeResult::EndedEarly;
}

template <Record M>
nlohmann::ordered_json ToJson(const M& m) {
    return Traits<M>::toJson(m);
}

template <Record M>
void FromJson(const nlohmann::ordered_json& j, M& m) {
    Traits<M>::fromJson(j, m, "");
}

// Names and types of M's fields in wire order, records expanded below the
// field that holds them.
template <Record M>
std::vector<FieldDescription> Describe() {
    std::vector<FieldDescription> out;
    Traits<M>::describe(out, 0);
    return out;
}

}  // namespace wire

// Messages live in the global namespace; these let callers write Encode(m)
// as well as wire::Encode(m). The Record constraint keeps them off other types.
using wire::Decode;
using wire::Encode;
using wire::FromJson;
using wire::ToJson;

}  // namespace protocol
