#pragma once
// Peer servers: another server may register itself over its connection with a
// CCmdServerRegister frame (head type 532); when that connection is lost,
// every other connection receives a CCmdServerFadeNotify (head type 531)
// about it. The bodies are the message library's.
//
// Pure functions; safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/PeerMessages.h"

using PeerServerInfo = CCmdServerRegister;

// A server id of all zero bytes means the connection is no peer server.
bool IsRegisteredPeer(const PeerServerInfo& info);

// False when the body ends before the last field; info is then unchanged.
bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info);
// Longest text of a registration, in bytes.
inline constexpr std::size_t kMaxPeerTextBytes = 256;

// The bytes the proof signs: the encoding of every field before the proof,
// exactly as they stand at the start of the body.
std::string PeerRegistrationSignedBytes(const PeerServerInfo& info);
// The proof for info under secret (what a peer server puts in info.proof).
std::string PeerRegistrationProof(const PeerServerInfo& info, const std::string& secret);

enum class PeerCheck { Accepted, NoSecret, TextTooLong, BadProof };
// Whether a registration may stand. An empty secret refuses every one.
PeerCheck CheckPeerRegistration(const PeerServerInfo& info, const std::string& secret);
// The words of a refusal, for the warning line.
const char* PeerCheckText(PeerCheck check);

// The notice about a lost peer server.
std::string EncodeServerFadeNotify(const PeerServerInfo& info);
