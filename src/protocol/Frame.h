#pragma once
// Command framing on the TCP stream. A frame is a 32-bit little-endian length
// of what follows, then a 16-bit little-endian head type, then the body. The
// request and reply envelopes carry a 32-bit little-endian command id and the
// encoded message as their body.
//
// Pure functions over byte buffers; safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Command.h"

namespace protocol {

namespace wire {

// Bytes of the length field and of the head type.
constexpr std::size_t kFrameLengthBytes = 4;
constexpr std::size_t kFrameHeadTypeBytes = 2;
constexpr std::size_t kFrameHeaderBytes = kFrameLengthBytes + kFrameHeadTypeBytes;
// The largest value of the length field a peer may send unless the settings
// say otherwise: 20 MiB, enough for an import of 100,000 orders of ordinary
// texts. A macro only so that the settings list can print it.
#define KORVANE_DEFAULT_MAX_FRAME_BYTES 20971520
constexpr uint32_t kDefaultMaxFrameBytes = KORVANE_DEFAULT_MAX_FRAME_BYTES;

enum class FrameStatus {
    Complete,  // one whole frame is at the front of the buffer
    NeedMore,  // the buffer holds the beginning of a frame only
    TooLong,   // the length field exceeds the limit
    TooShort,  // the length field cannot even hold the head type
};

const char* FrameStatusText(FrameStatus status);

struct FrameView {
    uint16_t headType = 0;
    std::string_view body;       // points into the decoded buffer
    std::size_t frameBytes = 0;  // bytes of the whole frame, length field included
};

// Looks at the front of buffer. The length is checked against maxFrameBytes
// as soon as the length field is there, so a caller never has to buffer (or
// allocate for) a frame it will refuse. frame is set only on Complete.
FrameStatus DecodeFrame(std::string_view buffer, uint32_t maxFrameBytes, FrameView& frame);

// Appends one frame to out.
void AppendFrame(std::string& out, uint16_t headType, std::string_view body);
std::string EncodeFrame(uint16_t headType, std::string_view body);

// Envelope bodies: command id, then the message bytes.
constexpr std::size_t kEnvelopeCommandIdBytes = 4;
void AppendEnvelopeFrame(std::string& out, uint16_t headType, int32_t commandId,
                         std::string_view message);
// The frame of an envelope under its own head type.
std::string EncodeEnvelopeFrame(const CCmdKorvaneEnvelope& envelope);

// False when the body cannot hold the command id; the outputs are left alone.
bool DecodeEnvelopeBody(std::string_view body, int32_t& commandId, std::string_view& message);
// The same into an envelope, whose head type is left as it is.
bool DecodeEnvelopeBody(std::string_view body, CCmdKorvaneEnvelope& envelope);

}  // namespace wire

}  // namespace protocol
