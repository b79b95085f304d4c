#pragma once
// The listening socket and the registry of its connections. Decodes the
// frames each connection reads: request envelopes go to the receive queue,
// peer-server registrations are recorded, other head types are ignored, and a
// frame that breaks the framing rules closes its own connection.
//
// Thread contract: network thread only (construction included); the entry
// points from the network layer check it.

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "protocol/Frame.h"

class Ostrel_ClientSocket;
class Ostrel_NetSystem;

class Ostrel_ServerSocket {
public:
    struct Limits {
        uint32_t maxFrameBytes = wire::kDefaultMaxFrameBytes;
        std::size_t maxUnsentBytes = 64u * 1024u * 1024u;
    };

    Ostrel_ServerSocket(asio::io_context& io, Ostrel_NetSystem& net, std::string address,
                        uint16_t port, Limits limits);
    ~Ostrel_ServerSocket();

    // Start message, listen with backlog 50, whistle with the outcome; on
    // success the accept loop runs.
    bool open();
    // The bound port (the configured one, or the one the system chose for 0).
    uint16_t localPort() const { return localPort_; }
    // Closes the listening socket and every connection without queueing
    // their loss (used at shutdown).
    void close();

    const Limits& limits() const { return limits_; }
    // Scratch space the connections read into before keeping what they need.
    std::array<char, 64 * 1024>& readScratch() { return readScratch_; }

    // Called by a connection for every complete frame. False when the frame
    // made the server abandon the connection.
    bool OnFrame(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                 const wire::FrameView& frame);
    void OnRequestReceived(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                           CCmdKorvaneRequest&& decoded);
    // A lost connection: notice of a lost peer server to every other
    // connection, its close and removal, then the loss queued for the
    // service thread, which logs its users out.
    void Abandon(const std::shared_ptr<Ostrel_ClientSocket>& connection);

    std::size_t connectionCount() const { return registry_.size(); }

private:
    void acceptNext();
    void CreateClientSocket(asio::ip::tcp::socket socket);

    asio::io_context& io_;
    Ostrel_NetSystem& net_;
    std::string address_;
    uint16_t port_;
    uint16_t localPort_ = 0;
    Limits limits_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    // By connection number, which grows with every accept, so notices reach
    // connections in a stable order.
    std::map<uint32_t, std::shared_ptr<Ostrel_ClientSocket>> registry_;
    std::array<char, 64 * 1024> readScratch_;
};
