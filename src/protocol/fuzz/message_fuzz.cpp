// Fuzz entry over message decoding: the first input byte picks the message
// type (modulo their number), the rest is decoded as that message. Whatever
// the bytes, decoding must not crash or over-read, and what it produced must
// encode and decode back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "protocol/CommandMessages.h"

namespace {

template <class F>
void forEachMessage(F&& f) {
    auto visit = [&]<class M>() {
        if constexpr (!std::is_same_v<M, protocol::NoMessage>)
            f.template operator()<M>();
    };
    protocol::wire::ForEachCommand([&](auto c) {
        using C = decltype(c);
        visit.template operator()<typename C::Request>();
        visit.template operator()<typename C::Reply>();
    });
    visit.template operator()<protocol::CCmdServerRegister>();
    visit.template operator()<protocol::CCmdServerFadeNotify>();
}

std::size_t messageCount() {
    std::size_t n = 0;
    forEachMessage([&]<class M>() { ++n; });
    return n;
}

template <class M>
void check(std::string_view bytes) {
    M decoded;
    Decode(bytes, decoded);
    // Compared as bytes: a decoded NaN float never equals itself.
    const std::string again = Encode(decoded);
    M second;
    if (!Decode(again, second) || Encode(second) != again)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const std::size_t count = messageCount();
    const std::size_t pick = data[0] % count;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t index = 0;
    forEachMessage([&]<class M>() {
        if (index++ == pick)
            check<M>(bytes);
    });
    return 0;
}
