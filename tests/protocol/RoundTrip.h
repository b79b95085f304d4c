#pragma once
// Checks run on every message of the protocol: through the binary and the
// JSON forms, and every truncation of its encoding. The messages are split
// over several test sources (runs of the command list, each file named by the
// ids of its commands) so that they compile in parallel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Filler.h"
#include "protocol/CommandMessages.h"

namespace roundtrip {

template <class T>
constexpr bool isList = false;
template <class E>
constexpr bool isList<std::vector<E>> = true;

template <class M>
void checkRoundTrip() {
    SCOPED_TRACE(std::string(M::kName));
    const M original = filler::filled<M>();
    // The filler must touch every field, or the round trip proves little.
    std::apply(
        [&](auto... f) {
            ([&] { EXPECT_FALSE(original.*(f.member) == M{}.*(f.member)) << f.name; }(), ...);
        },
        M::Fields());

    const std::string bytes = Encode(original);
    M decoded;
    EXPECT_TRUE(Decode(bytes, decoded));
    EXPECT_TRUE(decoded == original);

    M fromJson;
    const auto text = ToJson(original).dump();
    FromJson(nlohmann::ordered_json::parse(text), fromJson);
    EXPECT_TRUE(fromJson == original) << text;

    // The type-erased descriptor goes the same way.
    const protocol::wire::MessageType* type = protocol::wire::MessageTypeOf<M>();
    EXPECT_EQ(type->jsonToBytes(ToJson(original)), bytes);
    EXPECT_EQ(type->bytesToJson(bytes), ToJson(original));
    EXPECT_EQ(type->defaultBytes(), Encode(M{}));
}

// Decodes every proper prefix of a full encoding: each must report the early
// end, keep the fields wholly before the cut and leave the later ones at
// their defaults; a list cut in the middle keeps only whole elements.
template <class M>
void checkTruncations() {
    SCOPED_TRACE(std::string(M::kName));
    const M original = filler::filled<M>();
    const std::string bytes = Encode(original);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        M decoded;
        ASSERT_FALSE(Decode(std::string_view(bytes).substr(0, cut), decoded)) << "cut " << cut;
        std::size_t start = 0;
        std::apply(
            [&](auto... f) {
                (
                    [&] {
                        using F = typename decltype(f)::Type;
                        const auto& got = decoded.*(f.member);
                        const auto& want = original.*(f.member);
                        const std::size_t end = start + protocol::wire::Traits<F>::size(want);
                        if (end <= cut) {
                            EXPECT_TRUE(got == want) << f.name << " cut " << cut;
                        } else if (start >= cut) {
                            EXPECT_TRUE(got == M{}.*(f.member)) << f.name << " cut " << cut;
                        } else if constexpr (isList<F>) {
                            ASSERT_LE(got.size(), want.size());
                            for (std::size_t i = 0; i < got.size(); ++i)
                                EXPECT_TRUE(got[i] == want[i]) << f.name << " cut " << cut;
                        }
                        start = end;
                    }(),
                    ...);
            },
            M::Fields());
    }
}

// Calls f.template operator()<M>() for the request and reply of every
// command with an index in [Begin, End) of the command list.
template <std::size_t Begin, std::size_t End, class F>
void forEachCommandMessage(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                using C = std::tuple_element_t<Begin + I, protocol::wire::CommandList>;
                if constexpr (!std::is_same_v<typename C::Request, protocol::NoMessage>)
                    f.template operator()<typename C::Request>();
                if constexpr (!std::is_same_v<typename C::Reply, protocol::NoMessage>)
                    f.template operator()<typename C::Reply>();
            }(),
            ...);
    }
    (std::make_index_sequence<End - Begin>{});
}

template <class M>
void checkMessage() {
    checkRoundTrip<M>();
    checkTruncations<M>();
}

}  // namespace roundtrip
