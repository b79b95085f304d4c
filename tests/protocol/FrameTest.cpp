#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using protocol::wire::FrameStatus;
using protocol::wire::FrameView;

TEST(Frame, RequestRoundTripsThroughEveryTruncation) {
    protocol::CCmdKorvaneRequest request;
    request.commandId = 34;
    request.packager = std::string("\x05\x00\x00\x00hello", 9);
    const std::string bytesOnWire = protocol::wire::EncodeEnvelopeFrame(request);
    ASSERT_EQ(bytesOnWire.size(), 4u + 2u + 4u + 9u);
    // Length counts what follows it; head type 270 = 0x010e.
    EXPECT_EQ(bytesOnWire.substr(0, 6), std::string("\x0f\x00\x00\x00\x0e\x01", 6));

    for (std::size_t cut = 0; cut < bytesOnWire.size(); ++cut) {
        FrameView frame;
        EXPECT_EQ(protocol::wire::DecodeFrame(std::string_view(bytesOnWire).substr(0, cut),
                                              protocol::wire::kDefaultMaxFrameBytes, frame),
                  FrameStatus::NeedMore)
            << "cut at " << cut;
    }

    FrameView frame;
    ASSERT_EQ(
        protocol::wire::DecodeFrame(bytesOnWire, protocol::wire::kDefaultMaxFrameBytes, frame),
        FrameStatus::Complete);
    EXPECT_EQ(frame.headType, 270);
    EXPECT_EQ(frame.frameBytes, bytesOnWire.size());
    protocol::CCmdKorvaneRequest decoded;
    ASSERT_TRUE(protocol::wire::DecodeEnvelopeBody(frame.body, decoded));
    EXPECT_EQ(decoded.commandId, 34);
    EXPECT_EQ(decoded.packager, request.packager);
}

TEST(Frame, DecodesOnlyTheFirstOfSeveralFrames) {
    protocol::CCmdKorvaneReply reply;
    reply.commandId = -1;  // ids travel as two's complement
    std::string bytesOnWire = protocol::wire::EncodeEnvelopeFrame(reply);
    const std::size_t first = bytesOnWire.size();
    protocol::wire::AppendFrame(bytesOnWire, 532, "xyz");

    FrameView frame;
    ASSERT_EQ(protocol::wire::DecodeFrame(bytesOnWire, 100, frame), FrameStatus::Complete);
    EXPECT_EQ(frame.frameBytes, first);
    protocol::CCmdKorvaneReply decoded;
    ASSERT_TRUE(protocol::wire::DecodeEnvelopeBody(frame.body, decoded));
    EXPECT_EQ(decoded.commandId, -1);
    EXPECT_TRUE(decoded.packager.empty());

    ASSERT_EQ(protocol::wire::DecodeFrame(std::string_view(bytesOnWire).substr(first), 100, frame),
              FrameStatus::Complete);
    EXPECT_EQ(frame.headType, 532);
    EXPECT_EQ(frame.body, "xyz");
}

TEST(Frame, LengthIsJudgedFromTheLengthFieldAlone) {
    struct Case {
        const char* name;
        std::string header;  // only the first bytes of a frame
        uint32_t max;
        FrameStatus expected;
    };
    const Case cases[] = {
        {"limit exceeded by one", std::string("\x0b\x00\x00\x00", 4), 10, FrameStatus::TooLong},
        {"exactly the limit", std::string("\x0a\x00\x00\x00", 4), 10, FrameStatus::NeedMore},
        {"huge length", std::string("\xff\xff\xff\xff", 4), protocol::wire::kDefaultMaxFrameBytes,
         FrameStatus::TooLong},
        {"default limit plus one", std::string("\x01\x00\x40\x01", 4),
         protocol::wire::kDefaultMaxFrameBytes, FrameStatus::TooLong},
        {"empty frame", std::string("\x00\x00\x00\x00", 4), 10, FrameStatus::TooShort},
        {"half a head type", std::string("\x01\x00\x00\x00\x0e", 5), 10, FrameStatus::TooShort},
    };
    for (const auto& c : cases) {
        FrameView frame;
        EXPECT_EQ(protocol::wire::DecodeFrame(c.header, c.max, frame), c.expected) << c.name;
    }
}

TEST(Frame, HeadTypeOnlyFrameHasEmptyBody) {
    FrameView frame;
    ASSERT_EQ(protocol::wire::DecodeFrame(protocol::wire::EncodeFrame(531, ""), 10, frame),
              FrameStatus::Complete);
    EXPECT_EQ(frame.headType, 531);
    EXPECT_TRUE(frame.body.empty());
}

TEST(Frame, EnvelopeBodyShorterThanCommandIdIsRefused) {
    for (std::size_t n = 0; n < protocol::wire::kEnvelopeCommandIdBytes; ++n) {
        protocol::CCmdKorvaneRequest request;
        request.commandId = 9;
        EXPECT_FALSE(protocol::wire::DecodeEnvelopeBody(std::string(n, '\x01'), request)) << n;
        EXPECT_EQ(request.commandId, 9);
    }
}

}  // namespace
