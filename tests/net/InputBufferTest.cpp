#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/InputBuffer.h"

namespace {

void Append(net::InputBuffer& buffer, const std::string& bytes) {
    std::memcpy(buffer.tail(bytes.size()), bytes.data(), bytes.size());
    buffer.commit(bytes.size());
}

TEST(InputBuffer, LargeFrameGetsABufferOfItsOwnSizeNotTheNextPowerOfTwo) {
    constexpr std::size_t kFrame = 16u * 1024 * 1024 + 6;
    net::InputBuffer buffer;
    Append(buffer, std::string(6, 'h'));
    buffer.reserve(kFrame);
    EXPECT_EQ(buffer.capacity(), kFrame);
    for (std::size_t held = 6; held < kFrame; held += 65536)
        Append(buffer, std::string(std::min<std::size_t>(65536, kFrame - held), 'b'));
    EXPECT_EQ(buffer.size(), kFrame);
    EXPECT_EQ(buffer.capacity(), kFrame);
    EXPECT_EQ(buffer.view().substr(0, 7), "hhhhhhb");
}

TEST(InputBuffer, GrowthPastAMebibyteGoesByStepsNotByDoubling) {
    net::InputBuffer buffer;
    for (int i = 0; i < 40; ++i) Append(buffer, std::string(65536, 'x'));
    // 2.5 MiB held: doubling would have made 4 MiB of room.
    EXPECT_EQ(buffer.size(), 40u * 65536);
    EXPECT_LE(buffer.capacity(), buffer.size() + 1024u * 1024);
    // Bytes used from the front are moved down rather than grown past.
    buffer.consume(buffer.size() - 10);
    const std::size_t capacity = buffer.capacity();
    Append(buffer, std::string(capacity - 20, 'y'));
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.view().substr(0, 11), "xxxxxxxxxxy");
}

}  // namespace
