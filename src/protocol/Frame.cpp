#include "protocol/Frame.h"

#include "protocol/Wire.h"

namespace protocol {

namespace wire {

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

FrameStatus DecodeFrame(std::string_view buffer, uint32_t maxFrameBytes, FrameView& frame) {
    Reader header(buffer);
    uint32_t length = 0;
    if (!header.GetU32(length))
        return FrameStatus::NeedMore;
    if (length > maxFrameBytes)
        return FrameStatus::TooLong;
    // Also keeps the body size below from wrapping: length 1 minus 2 would become a huge unsigned
    // count.
    if (length < kFrameHeadTypeBytes)
        return FrameStatus::TooShort;
    const std::size_t total = kFrameLengthBytes + std::size_t{length};
    if (buffer.size() < total)
        return FrameStatus::NeedMore;
    // Needs no check, since at least six bytes are present here. A length of 10 gives a total of
    // 14 and a body of 8 bytes from offset 6.
    header.GetU16(frame.headType);
    frame.body = buffer.substr(kFrameHeaderBytes, length - kFrameHeadTypeBytes);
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

void AppendEnvelopeFrame(std::string& out, uint16_t headType, int32_t commandId,
                         std::string_view message) {
    // The length leaves out its own four bytes: a 10-byte message gives 16, in a frame of 20.
    // Writing the fields directly avoids joining id and message in a temporary body.
    PutU32(out,
           static_cast<uint32_t>(kFrameHeadTypeBytes + kEnvelopeCommandIdBytes + message.size()));
    PutU16(out, headType);
    PutI32(out, commandId);
    out.append(message);
}

std::string EncodeEnvelopeFrame(const CCmdKorvaneEnvelope& envelope) {
    std::string out;
    out.reserve(kFrameHeaderBytes + kEnvelopeCommandIdBytes + envelope.packager.size());
    AppendEnvelopeFrame(out, envelope.headType, envelope.commandId, envelope.packager);
    return out;
}

bool DecodeEnvelopeBody(std::string_view body, int32_t& commandId, std::string_view& message) {
    Reader reader(body);
    int32_t id = 0;
    if (!reader.GetI32(id))
        return false;
    commandId = id;
    // May be empty, when the body is exactly the four id bytes.
    message = reader.rest();
    return true;
}

bool DecodeEnvelopeBody(std::string_view body, CCmdKorvaneEnvelope& envelope) {
    int32_t id = 0;
    std::string_view message;
    if (!DecodeEnvelopeBody(body, id, message))
        return false;
    envelope.commandId = id;
    // Copies the bytes, so the envelope no longer depends on the buffer behind body.
    envelope.packager.assign(message);
    return true;
}

}  // namespace wire

}  // namespace protocol
