// A message whose field list leaves out a member, or names one twice, must not
// compile. Built as it stands (every member listed once) in the ordinary
// build; the tests field_list_* build it with one KORVANE_WRONG_LIST_* defined
// and expect the compiler to refuse it with the check's message.

#include <cstdint>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"
#include "protocol/Records.h"

struct KV_FieldListProbe_Reply {
    int32_t count = 0;
    mox::String_T text;
    std::vector<protocol::ItemInfo> items;
    protocol::wire::Id16 token{};
    bool done = false;

#if defined(KORVANE_WRONG_LIST_MISSING)
    KORVANE_FIELDS(KV_FieldListProbe_Reply, count, text, items, token)
#elif defined(KORVANE_WRONG_LIST_TWICE)
    KORVANE_FIELDS(KV_FieldListProbe_Reply, count, text, items, token, count)
#else
    KORVANE_FIELDS(KV_FieldListProbe_Reply, count, text, items, token, done)
#endif
};

std::size_t FieldListProbeSize() {
    return protocol::wire::Encode(KV_FieldListProbe_Reply{}).size();
}
