// Fuzz entry over what a connection reads: a byte stream arrives in reads of
// any size, the frames are cut from the front of what is buffered under the
// frame limit, and each frame is taken apart as the server takes it apart: a
// request envelope and the message of its command, or a peer registration.
//
// Input: byte 0 picks the frame limit, byte 1 the number of cuts, then two
// bytes (little-endian) per cut give the size of that read; the rest is the
// stream, and whatever the cuts leave over is the last read.
//
// Besides not crashing: the stream read in the chosen pieces, in the same
// pieces in reverse order and in one piece gives the same frames and ends the
// same way; every frame
// keeps to the size bounds and is exactly the bytes its own encoding gives;
// a registration stands exactly when its texts fit and are UTF-8, its proof
// verifies and its time is near the server's, and its proof stands once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CommandMessages.h"
#include "protocol/Frame.h"
#include "protocol/PeerServer.h"
#include "protocol/RecentPeerProofs.h"
#include "protocol/fuzz/FuzzRequire.h"

namespace {

const std::string kPeerSecret = "fuzzing secret";
// The server's clock for every registration: 2026-01-01 00:00 UTC.
constexpr int64_t kServerNowMs = 1767225600000;

uint32_t frameLimit(uint8_t pick) {
    switch (pick & 3) {
        case 0:
            return protocol::wire::kDefaultMaxFrameBytes;
        case 1:
            return 64 * 1024;  // before a login
        case 2:
            return pick >> 2;  // small enough for short inputs to pass it
        default:
            return UINT32_MAX;
    }
}

struct Outcome {
    std::vector<std::string_view> frames;  // the whole bytes of each frame
    protocol::wire::FrameStatus end =
        protocol::wire::FrameStatus::NeedMore;  // or why the connection closed
    std::size_t buffered = 0;                   // bytes held when the stream ended

    bool operator==(const Outcome&) const = default;
};

// The connection's loop: append what a read brought, take every whole frame
// from the front, keep the rest for the next read.
Outcome readFrames(std::string_view stream, const std::vector<std::size_t>& reads, uint32_t limit) {
    Outcome out;
    std::string input;
    std::size_t consumed = 0;  // bytes of the stream in frames already taken
    std::size_t at = 0;
    auto feed = [&](std::size_t n) {
        input.append(stream.substr(at, n));
        at += std::min(n, stream.size() - at);
        std::size_t used = 0;
        for (;;) {
            const std::string_view rest = std::string_view(input).substr(used);
            protocol::wire::FrameView frame;
            const protocol::wire::FrameStatus status =
                protocol::wire::DecodeFrame(rest, limit, frame);
            if (status == protocol::wire::FrameStatus::NeedMore)
                break;
            if (status != protocol::wire::FrameStatus::Complete) {
                out.end = status;
                return false;
            }
            FUZZ_REQUIRE(frame.frameBytes >= protocol::wire::kFrameHeaderBytes);
            FUZZ_REQUIRE(frame.frameBytes - protocol::wire::kFrameLengthBytes <= limit);
            FUZZ_REQUIRE(frame.frameBytes <= rest.size());
            FUZZ_REQUIRE(frame.body.size() == frame.frameBytes - protocol::wire::kFrameHeaderBytes);
            FUZZ_REQUIRE(frame.body.data() == rest.data() + protocol::wire::kFrameHeaderBytes);
            out.frames.push_back(stream.substr(consumed, frame.frameBytes));
            FUZZ_REQUIRE(out.frames.back() == rest.substr(0, frame.frameBytes));
            consumed += frame.frameBytes;
            used += frame.frameBytes;
        }
        input.erase(0, used);
        return true;
    };
    for (std::size_t n : reads)
        if (!feed(n))
            return out;
    if (at < stream.size() && !feed(stream.size() - at))
        return out;
    out.buffered = input.size();
    FUZZ_REQUIRE(consumed + out.buffered == stream.size());
    return out;
}

// The message of a request as the dispatcher decodes it for its command.
void decodeRequest(int32_t commandId, std::string_view message) {
    protocol::wire::ForEachCommand([&](auto c) {
        using C = decltype(c);
        if constexpr (!std::is_same_v<typename C::Request, protocol::NoMessage>) {
            if (C::kId != commandId)
                return;
            // The round trip of what it gives is the message fuzzer's.
            typename C::Request request;
            if (protocol::wire::DecodeChecked(message, request) !=
                protocol::wire::DecodeResult::InvalidText)
                FUZZ_REQUIRE(protocol::wire::TextsValid(request));
        }
    });
}

void takeRegistration(std::string_view body) {
    protocol::PeerServerInfo info;
    if (!DecodePeerRegistration(body, info))
        return;
    const protocol::PeerCheck check = CheckPeerRegistration(info, kPeerSecret, kServerNowMs);
    FUZZ_REQUIRE(CheckPeerRegistration(info, "", kServerNowMs) == protocol::PeerCheck::NoSecret);
    bool textsFit = true;
    for (const auto* text : {&info.server_name, &info.ip, &info.version})
        textsFit = textsFit && text->size() <= protocol::kMaxPeerTextBytes;
    if (check == protocol::PeerCheck::Accepted)
        FUZZ_REQUIRE(textsFit && protocol::wire::TextsValid(info) &&
                     info.proof == PeerRegistrationProof(info, kPeerSecret));
    // Signed with the secret at the server's time, the same registration
    // stands exactly when its texts fit and are UTF-8, and once only; one
    // changed signed byte makes the proof fail, and a time out of the window
    // is refused.
    protocol::PeerServerInfo signedInfo = info;
    signedInfo.time_ms = kServerNowMs;
    signedInfo.proof = PeerRegistrationProof(signedInfo, kPeerSecret);
    const bool textsGood = textsFit && protocol::wire::TextsValid(signedInfo);
    protocol::RecentPeerProofs proofs;
    FUZZ_REQUIRE((proofs.Admit(signedInfo, kPeerSecret, kServerNowMs) ==
                  protocol::PeerCheck::Accepted) == textsGood);
    if (textsGood) {
        FUZZ_REQUIRE(proofs.Admit(signedInfo, kPeerSecret, kServerNowMs) ==
                     protocol::PeerCheck::Replayed);
        FUZZ_REQUIRE(CheckPeerRegistration(signedInfo, kPeerSecret,
                                           kServerNowMs + protocol::kPeerTimeWindowMs + 1) ==
                     protocol::PeerCheck::TimeOutOfWindow);
        signedInfo.server_id[0] ^= 1;
        FUZZ_REQUIRE(CheckPeerRegistration(signedInfo, kPeerSecret, kServerNowMs) ==
                     protocol::PeerCheck::BadProof);
    }
    protocol::CCmdServerFadeNotify notice;
    FUZZ_REQUIRE(protocol::wire::Decode(EncodeServerFadeNotify(info), notice));
    FUZZ_REQUIRE(notice.kind == info.kind && notice.server_id == info.server_id &&
                 notice.server_name == info.server_name && notice.ip == info.ip &&
                 notice.port == info.port && notice.version == info.version);
}

void takeApart(std::string_view bytes, uint32_t limit) {
    protocol::wire::FrameView frame;
    FUZZ_REQUIRE(protocol::wire::DecodeFrame(bytes, limit, frame) ==
                 protocol::wire::FrameStatus::Complete);
    FUZZ_REQUIRE(frame.frameBytes == bytes.size());
    FUZZ_REQUIRE(protocol::wire::EncodeFrame(frame.headType, frame.body) == bytes);
    switch (frame.headType) {
        case protocol::wire::kHeadKorvaneRequest: {
            int32_t commandId = 0;
            std::string_view message;
            const bool hasId = protocol::wire::DecodeEnvelopeBody(frame.body, commandId, message);
            FUZZ_REQUIRE(hasId == (frame.body.size() >= protocol::wire::kEnvelopeCommandIdBytes));
            if (!hasId)
                return;
            std::string again;
            protocol::wire::AppendEnvelopeFrame(again, frame.headType, commandId, message);
            FUZZ_REQUIRE(again == bytes);
            protocol::CCmdKorvaneRequest envelope;
            FUZZ_REQUIRE(protocol::wire::DecodeEnvelopeBody(frame.body, envelope));
            FUZZ_REQUIRE(envelope.commandId == commandId && envelope.packager == message);
            FUZZ_REQUIRE(protocol::wire::EncodeEnvelopeFrame(envelope) == bytes);
            decodeRequest(commandId, message);
            return;
        }
        case protocol::wire::kHeadServerRegister:
            takeRegistration(frame.body);
            return;
        default:
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const uint32_t limit = frameLimit(data[0]);
    const std::size_t cuts = data[1] % 17;
    std::size_t at = 2;
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < cuts && at + 2 <= size; ++i, at += 2)
        reads.push_back(std::size_t{data[at]} | std::size_t{data[at + 1]} << 8);
    const std::string_view stream(reinterpret_cast<const char*>(data) + at, size - at);

    const Outcome chosen = readFrames(stream, reads, limit);
    FUZZ_REQUIRE(readFrames(stream, {}, limit) == chosen);
    FUZZ_REQUIRE(readFrames(stream, {reads.rbegin(), reads.rend()}, limit) == chosen);
    for (std::string_view frame : chosen.frames) takeApart(frame, limit);
    return 0;
}
