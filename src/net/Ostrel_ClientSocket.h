#pragma once
// One accepted connection. Reads frames into a buffer that grows only while a
// frame is incomplete, and queues outgoing frames behind the one being
// written, so an idle connection holds little more than its socket.
//
// Thread contract: connectionNumber() and isOpen() are safe from any thread;
// everything else runs on the network thread (the server socket's checks
// stop the process otherwise).

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/ClientConnection.h"
#include "protocol/Command.h"
#include "protocol/PeerServer.h"

class Ostrel_ServerSocket;

class Ostrel_ClientSocket : public ClientConnection,
                            public std::enable_shared_from_this<Ostrel_ClientSocket> {
public:
    // Takes the next connection number of the process.
    Ostrel_ClientSocket(Ostrel_ServerSocket& server, asio::ip::tcp::socket socket);
    ~Ostrel_ClientSocket() override;

    uint32_t connectionNumber() const override { return connectionNumber_; }
    bool isOpen() const override { return open_.load(std::memory_order_acquire); }

    const std::string& peerName() const { return peerName_; }
    const PeerServerInfo& peerServer() const { return peerServer_; }
    void setPeerServer(PeerServerInfo info) { peerServer_ = std::move(info); }

    // Starts reading; frames go to the server socket.
    void start();
    // Queues one frame. A connection whose unsent bytes would pass the server's
    // limit is abandoned instead (a client that never reads must not exhaust
    // memory).
    void sendFrame(uint16_t headType, std::string_view body);
    void sendReply(const CCmdKorvaneReply& reply);
    std::size_t unsentBytes() const { return writing_.size() + pending_.size(); }

    // Warning for a peer server, then the socket is closed and released. Safe
    // to call more than once.
    void close();

private:
    void waitReadable();
    void onReadable(const std::error_code& error);
    // False once the connection has been abandoned.
    bool processInput();
    bool reserveUnsent(std::size_t bytes);
    void startWrite();
    void onWritten(const std::error_code& error);
    void releaseSocketWhenIdle();

    Ostrel_ServerSocket& server_;
    // Released once closed and idle, on the network thread, so that no asio
    // object outlives the network layer through a connection that a queue
    // entry still names.
    std::unique_ptr<asio::ip::tcp::socket> socket_;
    const uint32_t connectionNumber_;
    std::atomic<bool> open_{false};
    std::string peerName_;
    PeerServerInfo peerServer_;

    std::string input_;    // bytes of frames not yet complete
    std::string writing_;  // the bytes of the write in flight
    std::string pending_;  // frames queued behind it
    bool writeInFlight_ = false;
    bool waitPending_ = false;
};
