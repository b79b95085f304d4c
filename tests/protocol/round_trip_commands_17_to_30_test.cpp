// Round trips and truncations of the messages of commands 17-30, entries
// 14 to 27 of the command list (see RoundTrip.h).

#include "RoundTrip.h"

namespace {

TEST(MessageRoundTrip, Commands17To30) {
    roundtrip::forEachCommandMessage<14, 28>([]<class M>() { roundtrip::checkMessage<M>(); });
}

}  // namespace
