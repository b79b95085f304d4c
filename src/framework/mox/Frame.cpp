/*
 * Turns commands into byte frames and back. A frame is a four-byte length, a two-byte head type
 * and a body, numbers lowest byte first; in a request or reply the body starts with the four-byte
 * command id. DecodeFrame() takes one frame off the front of a buffer without copying, and its
 * body then goes to DecodeRequestBody() or DecodeReplyBody(), which copy the message out.
 */
#include "mox/Frame.h"

namespace mox {

const char* FrameStatusText(FrameStatus status) {
    switch (status) {
        case FrameStatus::Complete:
            return "complete";
        case FrameStatus::NeedMore:
            return "incomplete";
        case FrameStatus::TooLong:
            return "frame too long";
        case FrameStatus::TooShort:
            return "frame too short";
    }
    return "unknown";
}

// The byte order does not depend on the machine: 270 (0x010E) goes out as 0E 01.
void PutU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Read as unsigned char, because a plain char of 0x80 or more may be negative and would spoil the
// upper bits. The caller must make sure that two bytes are there.
uint16_t GetU16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t GetU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would not fit
    // after << 24.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// frame is filled only on Complete. Its body points into buffer, so it must be used before the
// buffer changes.
FrameStatus DecodeFrame(std::string_view buffer, uint32_t maxFrameBytes, FrameView& frame) {
    if (buffer.size() < kFrameLengthBytes)
        return FrameStatus::NeedMore;
    const uint32_t length = GetU32(buffer.data());
    // Judged on the length alone, so an oversized frame is refused before its body has been
    // collected.
    if (length > maxFrameBytes)
        return FrameStatus::TooLong;
    // Also keeps the subtraction for the body size below from wrapping around zero.
    if (length < kFrameHeadTypeBytes)
        return FrameStatus::TooShort;
    const std::size_t total = kFrameLengthBytes + std::size_t{length};
    if (buffer.size() < total)
        return FrameStatus::NeedMore;
    frame.headType = GetU16(buffer.data() + kFrameLengthBytes);
    frame.body = buffer.substr(kFrameHeaderBytes, length - kFrameHeadTypeBytes);
    // A length of 7 means 2 bytes of head type and 5 of body; with the length field itself the
    // frame takes 11 bytes, which the caller drops from the buffer.
    frame.frameBytes = total;
    return FrameStatus::Complete;
}

void AppendFrame(std::string& out, uint16_t headType, std::string_view body) {
    PutU32(out, static_cast<uint32_t>(kFrameHeadTypeBytes + body.size()));
    PutU16(out, headType);
    out.append(body);
}

std::string EncodeFrame(uint16_t headType, std::string_view body) {
    std::string out;
    out.reserve(kFrameHeaderBytes + body.size());
    AppendFrame(out, headType, body);
    return out;
}

// Gives the same bytes as AppendFrame() with the id put before the message, but without building
// that body in a string of its own.
void AppendEnvelopeFrame(std::string& out, uint16_t headType, int32_t commandId,
                         std::string_view message) {
    PutU32(out,
           static_cast<uint32_t>(kFrameHeadTypeBytes + kEnvelopeCommandIdBytes + message.size()));
    PutU16(out, headType);
    PutU32(out, static_cast<uint32_t>(commandId));
    out.append(message);
}

std::string EncodeRequestFrame(const CCmdKorvaneRequest& request) {
    std::string out;
    out.reserve(kFrameHeaderBytes + kEnvelopeCommandIdBytes + request.packager.size());
    AppendEnvelopeFrame(out, request.headType, request.commandId, request.packager);
    return out;
}

std::string EncodeReplyFrame(const CCmdKorvaneReply& reply) {
    std::string out;
    out.reserve(kFrameHeaderBytes + kEnvelopeCommandIdBytes + reply.packager.size());
    AppendEnvelopeFrame(out, reply.headType, reply.commandId, reply.packager);
    return out;
}

// An empty message is valid. On false neither output is touched; on true message still points into
// body.
bool DecodeEnvelopeBody(std::string_view body, int32_t& commandId, std::string_view& message) {
    if (body.size() < kEnvelopeCommandIdBytes)
        return false;
    commandId = static_cast<int32_t>(GetU32(body.data()));
    message = body.substr(kEnvelopeCommandIdBytes);
    return true;
}

bool DecodeRequestBody(std::string_view body, CCmdKorvaneRequest& request) {
    int32_t id = 0;
    std::string_view message;
    if (!DecodeEnvelopeBody(body, id, message))
        return false;
    request.commandId = id;
    request.packager.assign(message);
    return true;
}

bool DecodeReplyBody(std::string_view body, CCmdKorvaneReply& reply) {
    int32_t id = 0;
    std::string_view message;
    if (!DecodeEnvelopeBody(body, id, message))
        return false;
    reply.commandId = id;
    reply.packager.assign(message);
    return true;
}

}  // namespace mox
