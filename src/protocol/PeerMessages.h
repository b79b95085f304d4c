#pragma once
// Bodies of the two peer-server frames: the registration a peer server sends
// about itself and the notice the other connections get when it is lost.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "mox/String.h"
#include "protocol/Codec.h"

// Head type 531: sent to every other connection when a registered peer server
// is lost.
struct CCmdServerFadeNotify {
    static constexpr std::string_view kName = "CCmdServerFadeNotify";
    uint8_t kind = 0;
    wire::Id16 server_id{};
    mox::String_T version;
    mox::String_T server_name;
    mox::String_T ip;
    uint16_t port = 0;

    static constexpr auto Fields() {
        using T = CCmdServerFadeNotify;
        return std::tuple{
            wire::field("kind", &T::kind),       wire::field("server_id", &T::server_id),
            wire::field("version", &T::version), wire::field("server_name", &T::server_name),
            wire::field("ip", &T::ip),           wire::field("port", &T::port),
        };
    }
    bool operator==(const CCmdServerFadeNotify&) const = default;
};

// Head type 532: a connection registers itself as a peer server.
struct CCmdServerRegister {
    static constexpr std::string_view kName = "CCmdServerRegister";
    uint8_t kind = 0;
    wire::Id16 server_id{};
    mox::String_T server_name;
    mox::String_T ip;
    uint16_t port = 0;
    mox::String_T version;

    static constexpr auto Fields() {
        using T = CCmdServerRegister;
        return std::tuple{
            wire::field("kind", &T::kind),
            wire::field("server_id", &T::server_id),
            wire::field("server_name", &T::server_name),
            wire::field("ip", &T::ip),
            wire::field("port", &T::port),
            wire::field("version", &T::version),
        };
    }
    bool operator==(const CCmdServerRegister&) const = default;
};
