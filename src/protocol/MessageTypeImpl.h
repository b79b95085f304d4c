#pragma once
// Definition of MessageTypeOf, included only by the library sources that
// instantiate it.

#include "protocol/CommandMessages.h"

namespace protocol {

namespace wire {

template <class M>
const MessageType* MessageTypeOf() {
    static const MessageType type{
        M::kName,
        [] { return Describe<M>(); },
        [] { return Encode(M{}); },
        [](const nlohmann::ordered_json& j) {
            M m;
            FromJson(j, m);
            return Encode(m);
        },
        [](std::string_view bytes) {
            M m;
            Decode(bytes, m);
            return ToJson(m);
        },
    };
    return &type;
}

}  // namespace wire

}  // namespace protocol
