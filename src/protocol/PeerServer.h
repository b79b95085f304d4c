#pragma once
// Peer servers: another server may register itself over its connection with a
// CCmdServerRegister frame (head type 532); when that connection is lost,
// every other connection receives a CCmdServerFadeNotify (head type 531)
// about it. The bodies are the message library's.
//
// Pure functions; safe on any thread.

#include <string>
#include <string_view>

#include "protocol/PeerMessages.h"

using PeerServerInfo = CCmdServerRegister;

// A server id of all zero bytes means the connection is no peer server.
bool IsRegisteredPeer(const PeerServerInfo& info);

// False when the body ends before the last field; info is then unchanged.
bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info);
// The notice about a lost peer server.
std::string EncodeServerFadeNotify(const PeerServerInfo& info);
