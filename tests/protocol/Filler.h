#pragma once
// Builds messages whose every field differs from its default, generically
// from the field lists, so one test can cover every message type.

#include <string>

#include "protocol/Codec.h"

namespace filler {

template <class T>
void fill(T& v, int seed);

template <class T>
void fillValue(T& v, int seed) {
    if constexpr (std::is_same_v<T, bool>) {
        v = true;
    } else if constexpr (std::is_same_v<T, float>) {
        v = -2.75f - static_cast<float>(seed);
    } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>) {
        v = static_cast<T>(200 + seed);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        v = -100000 - seed;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        v = -(int64_t{1} << 40) - seed;
    } else if constexpr (std::is_same_v<T, protocol::wire::Id16>) {
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(0xA0 + i + seed);
    } else if constexpr (std::is_same_v<T, protocol::wire::ByteText>) {
        v = protocol::wire::ByteText(std::string("pa\0ge\r\n", 8) + std::to_string(seed));
    } else if constexpr (std::is_same_v<T, mox::String_T>) {
        v = "文字 \"q'" + std::to_string(seed);
    } else if constexpr (protocol::wire::Record<T>) {
        fill(v, seed);
    } else {
        // a list: two elements, so element boundaries are exercised too
        v.resize(2);
        fillValue(v[0], seed + 1);
        fillValue(v[1], seed + 2);
    }
}

template <class T>
void fill(T& v, int seed) {
    int i = 0;
    std::apply([&](auto... f) { (fillValue(v.*(f.member), seed + 10 * (i++)), ...); }, T::Fields());
}

template <class T>
T filled() {
    T v;
    fill(v, 1);
    return v;
}

}  // namespace filler
