#pragma once
// Peer servers: another server may register itself over its connection with a
// CCmdServerRegister frame (head type 532); when that connection is lost,
// every other connection receives a CCmdServerFadeNotify (head type 531)
// about it. The bodies are the message library's.
//
// Pure functions; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/PeerMessages.h"

namespace protocol {

using PeerServerInfo = CCmdServerRegister;

// A server id of all zero bytes means the connection is no peer server.
bool IsRegisteredPeer(const PeerServerInfo& info);

// False when the body ends before the last field; info is then unchanged.
bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info);
// Longest text of a registration, in bytes.
inline constexpr std::size_t kMaxPeerTextBytes = 256;

// How far the time of a registration may lie from the server's clock, either
// way. A proof is accepted once within it (see RecentPeerProofs), so the
// bytes of a registration cannot stand again on another connection.
inline constexpr int64_t kPeerTimeWindowMs = 60000;

// The bytes the proof signs: the encoding of every field before the proof
// (the time included), exactly as they stand at the start of the body.
std::string PeerRegistrationSignedBytes(const PeerServerInfo& info);
// The proof for info under secret (what a peer server puts in info.proof).
std::string PeerRegistrationProof(const PeerServerInfo& info, const std::string& secret);

enum class PeerCheck {
    Accepted,
    NoSecret,
    TextTooLong,
    InvalidText,
    BadProof,
    TimeOutOfWindow,
    Replayed,
    TooManyRecent,
};
// Whether a registration may stand at the server's time nowMs (milliseconds
// since the epoch), apart from whether its proof was used before. An empty
// secret refuses every one.
PeerCheck CheckPeerRegistration(const PeerServerInfo& info, const std::string& secret,
                                int64_t nowMs);
// The words of a refusal, for the warning line.
const char* PeerCheckText(PeerCheck check);

// The notice about a lost peer server.
std::string EncodeServerFadeNotify(const PeerServerInfo& info);

}  // namespace protocol
