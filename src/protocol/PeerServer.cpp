#include "protocol/PeerServer.h"

#include <algorithm>

#include "mox/Utility.h"

namespace protocol {

bool IsRegisteredPeer(const PeerServerInfo& info) {
    return std::any_of(info.server_id.begin(), info.server_id.end(),
                       [](uint8_t b) { return b != 0; });
}

bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info) {
    // Decoding into a local keeps a body that breaks off midway from leaving info half filled.
    PeerServerInfo read;
    if (!wire::Decode(body, read))
        return false;
    info = std::move(read);
    return true;
}

std::string PeerRegistrationSignedBytes(const PeerServerInfo& info) {
    PeerServerInfo unsigned_ = info;
    unsigned_.proof.clear();
    std::string bytes = wire::Encode(unsigned_);
    // This works only while proof is the last field: its empty text encodes as a 4-byte length
    // alone, so a 100-byte encoding leaves 96 signed bytes.
    bytes.resize(bytes.size() - 4);  // the empty proof's length
    return bytes;
}

std::string PeerRegistrationProof(const PeerServerInfo& info, const std::string& secret) {
    return CMOXUtility::GetHMACSHA1(secret, PeerRegistrationSignedBytes(info));
}

namespace {
// Time independent of where the texts differ, so a forger learns nothing
// from how fast a refusal comes.
bool SameInConstantTime(std::string_view a, std::string_view b) {
    // Unequal lengths set diff at once, so the loop may stop at the shorter text and the result is
    // still false.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

PeerCheck CheckPeerRegistration(const PeerServerInfo& info, const std::string& secret,
                                int64_t nowMs) {
    // Checked first, so that no proof is ever computed under an empty key.
    if (secret.empty())
        return PeerCheck::NoSecret;
    // A text of 256 bytes passes and one of 257 is refused, before any UTF-8 check or hashing is
    // spent on it.
    for (const auto* text : {&info.server_name, &info.ip, &info.version, &info.proof})
        if (text->size() > kMaxPeerTextBytes)
            return PeerCheck::TextTooLong;
    if (!wire::TextsValid(info))
        return PeerCheck::InvalidText;
    // The proof comes before the time, so TimeOutOfWindow is reported only for a registration that
    // was signed correctly. With nowMs 1000000, times from 940000 to 1060000 pass, both ends
    // included.
    if (!SameInConstantTime(PeerRegistrationProof(info, secret), info.proof))
        return PeerCheck::BadProof;
    // Written so that no time from the wire can overflow the arithmetic.
    if (info.time_ms < nowMs - kPeerTimeWindowMs || info.time_ms > nowMs + kPeerTimeWindowMs)
        return PeerCheck::TimeOutOfWindow;
    return PeerCheck::Accepted;
}

const char* PeerCheckText(PeerCheck check) {
    switch (check) {
        case PeerCheck::Accepted:
            return "accepted";
        case PeerCheck::NoSecret:
            return "no peer secret is set";
        case PeerCheck::TextTooLong:
            return "a text is longer than 256 bytes";
        case PeerCheck::InvalidText:
            return "a text is not valid UTF-8";
        case PeerCheck::BadProof:
            return "the proof does not verify";
        case PeerCheck::TimeOutOfWindow:
            return "its time is more than 60 s from the server's clock";
        case PeerCheck::Replayed:
            return "its proof was used before";
        case PeerCheck::TooManyRecent:
            return "too many recent registrations";
    }
    // Reached only by a value outside the enumerators.
    return "refused";
}

std::string EncodeServerFadeNotify(const PeerServerInfo& info) {
    CCmdServerFadeNotify notice;
    notice.kind = info.kind;
    notice.server_id = info.server_id;
    notice.version = info.version;
    notice.server_name = info.server_name;
    notice.ip = info.ip;
    notice.port = info.port;
    return wire::Encode(notice);
}

}  // namespace protocol
