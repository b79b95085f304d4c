#pragma once
// Peer servers: another server may register itself over its connection with a
// frame of head type 532; when that connection is lost, every other connection
// receives a CCmdServerFadeNotify (head type 531) about it.
//
// Registration body, in order: kind u8, server id 16 bytes, name text, IP
// text, port u16, version text (text = u32 LE byte count and UTF-8 bytes).
// Fade notice body, in order: kind u8, server id 16 bytes, version text, name
// text, IP text, port u16.
//
// Pure functions; safe on any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mox/String.h"

constexpr uint16_t kHeadServerRegister = 532;

struct PeerServerInfo {
    uint8_t kind = 0;
    std::array<uint8_t, 16> serverId{};  // all zero: not a peer server
    mox::String_T name;
    mox::String_T ip;
    uint16_t port = 0;
    mox::String_T version;

    bool isRegistered() const;
};

// False when the body ends before the last field; info is then unchanged.
bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info);
std::string EncodePeerRegistration(const PeerServerInfo& info);

std::string EncodeServerFadeNotify(const PeerServerInfo& info);
bool DecodeServerFadeNotify(std::string_view body, PeerServerInfo& info);
