#pragma once
// The compile-time check behind KORVANE_FIELDS: a message's field list names
// each of its members exactly once, so a member added to the struct and not
// to the list fails the build instead of silently going missing from the wire.
//
// The members are counted by aggregate initialisation: T{a1, ..., aN} with
// arguments convertible to any type compiles for N up to the number of
// members. That needs a message to stay a plain aggregate (no base class, no
// constructor), as every message and record is.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace protocol {

namespace wire::detail {

// Converts to any member type; only ever named in unevaluated contexts.
struct AnyMember {
    template <class U>
    operator U() const;
};

template <std::size_t>
using AnyMemberAt = AnyMember;

template <class T, std::size_t... I>
constexpr bool InitializableFrom(std::index_sequence<I...>) {
    return requires {
        T{AnyMemberAt<I>{}...};
    };
}

template <class T, std::size_t N = 0>
constexpr std::size_t MemberCount() {
    if constexpr (InitializableFrom<T>(std::make_index_sequence<N + 1>{}))
        return MemberCount<T, N + 1>();
    else
        return N;
}

template <class A, class B>
constexpr bool SameMember(const A& a, const B& b) {
    if constexpr (std::is_same_v<A, B>)
        return a.member == b.member;
    else
        return false;
}

// True when no member appears twice in T::Fields().
template <class T>
constexpr bool FieldsDistinct() {
    return std::apply(
        [](const auto&... f) {
            return ([&](const auto& g) { return (0 + ... + (SameMember(g, f) ? 1 : 0)) == 1; }(f) &&
                    ...);
        },
        T::Fields());
}

}  // namespace wire::detail

}  // namespace protocol

// Placed by KORVANE_FIELDS inside the struct: a member function body sees the
// struct complete.
#define KORVANE_CHECK_FIELD_LIST(Type)                                                          \
    static void CheckFieldList() {                                                              \
        static_assert(std::is_aggregate_v<Type>,                                                \
                      "a message or record is a plain struct (see protocol/FieldListCheck.h)"); \
        static_assert(std::tuple_size_v<decltype(Type::Fields())> ==                            \
                          ::protocol::wire::detail::MemberCount<Type>(),                        \
                      "the field list of KORVANE_FIELDS must name every member of the struct"); \
        static_assert(::protocol::wire::detail::FieldsDistinct<Type>(),                         \
                      "the field list of KORVANE_FIELDS names a member twice");                 \
    }
