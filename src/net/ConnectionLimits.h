#pragma once
// The limits that keep careless and hostile clients from taking the memory
// or the service lanes, as the server socket applies them to every
// connection. The host fills the ones that are settings (the setting of
// each is named beside it; its default is written in the settings list, not
// here); the rest are the network layer's own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace net {

// Milliseconds since the epoch, by the system clock.
int64_t SystemWallClockMs();

struct ConnectionLimits {
    uint32_t maxFrameBytes = 0;  // Korvane Server/MaxFrameBytes
    // Korvane Server/MaxFrameBytesBeforeLogin: until a user has logged in
    // over the connection (never more than maxFrameBytes).
    uint32_t maxFrameBytesBeforeLogin = 0;
    // Unsent reply bytes past which a connection takes no further request
    // until its client has read them; 0: a share of maxBufferedBytes, which
    // the network system works out.
    std::size_t replyShareBytes = 0;
    // The same while less than a quarter of the budget is free, so that many
    // clients that do not read cannot spend it between them.
    std::size_t replyShareWhenShortBytes = 0;
    // Korvane Server/MaxBufferedBytes: partial frames, queued requests and
    // unsent replies of every connection together; see BufferBudget.
    std::size_t maxBufferedBytes = 0;
    // Korvane Server/FrameTimeoutSeconds: a frame must be whole this long
    // after its first byte came.
    std::chrono::milliseconds frameTimeout{0};
    // Korvane Server/MaxInFlightPerConnection: requests of one connection
    // queued and not yet finished.
    uint32_t maxInFlight = 0;
    // Korvane Server/MaxInFlightBeforeLogin: the same until a user has
    // logged in over the connection (never more than maxInFlight).
    uint32_t maxInFlightBeforeLogin = 0;
    // Korvane Server/PeerSecret: shared with the peer servers; empty refuses
    // every registration.
    std::string peerSecret;
    // The clock the time of a registration is held against (tests set it).
    std::function<int64_t()> wallClockMs = SystemWallClockMs;
    // A listening socket that cannot open is tried again this often.
    std::chrono::milliseconds listenRetry{5000};
};

}  // namespace net
