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
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/ClientConnection.h"
#include "net/InputBuffer.h"
#include "protocol/Command.h"
#include "protocol/PeerServer.h"

namespace net {

class Ostrel_ServerSocket;

class Ostrel_ClientSocket : public ClientConnection,
                            public std::enable_shared_from_this<Ostrel_ClientSocket> {
public:
    // Takes the next connection number of the process.
    Ostrel_ClientSocket(Ostrel_ServerSocket& server, asio::ip::tcp::socket socket);
    ~Ostrel_ClientSocket() override;

    uint32_t connectionNumber() const override { return connectionNumber_; }
    bool isOpen() const override { return open_.load(std::memory_order_acquire); }
    std::string peerAddress() const override { return peerName_; }

    const std::string& peerName() const { return peerName_; }
    const protocol::PeerServerInfo& peerServer() const { return peerServer_; }
    void setPeerServer(protocol::PeerServerInfo info) {
        peerServer_ = std::move(info);
        registered_ = true;
    }
    // A connection registers once; a second registration is refused.
    bool hasRegistered() const { return registered_; }

    // Starts reading; frames go to the server socket.
    void start();
    // Queues one frame; nothing is ever dropped. A connection whose unsent
    // bytes pass its share takes no further request (it is not read, and the
    // lanes run none of its queued ones) until its client has read them, so
    // a client that never reads cannot exhaust memory.
    void sendFrame(uint16_t headType, std::string_view body);
    void sendReply(const protocol::CCmdKorvaneReply& reply);
    bool Deliver(const protocol::CCmdKorvaneReply* reply, std::size_t requestBytes) override;
    std::size_t unsentBytes() const { return writing_.size() + pending_.size(); }

    // Flow control. A request of this connection went into the receive
    // queue; until it is finished it counts as in flight, and its bytes
    // against the server's budget. Past the server's bound of requests in
    // flight the socket is not read.
    void RequestQueued(std::size_t bytes);
    // The service thread is done with one of its requests (of that many
    // bytes); reading resumes when it was held back by the bound.
    void RequestFinished(std::size_t bytes);
    uint32_t requestsInFlight() const { return inFlight_; }
    // Called by the server socket when the budget has bytes free again for a
    // connection that waited for them. False while it must wait on.
    bool RetryBudget();
    // Called by the server socket when the receive queue has room again for
    // a connection that held a whole request back for it.
    void RoomFreed();
    // True once a frame has been incomplete for longer than timeout of the
    // time the server was ready to read it.
    bool FrameOverdue(std::chrono::steady_clock::time_point now,
                      std::chrono::milliseconds timeout) const;

    // Warning for a peer server, then the socket is closed and released. Safe
    // to call more than once.
    void close();

private:
    void waitReadable();
    void onReadable(const std::error_code& error);
    // False once the connection has been abandoned.
    bool processInput();
    // Frames already read first, then the socket again, once nothing holds
    // the connection back any more.
    void resume();
    bool mayRead() const;
    // After anything that opens or closes a frame or starts or ends a wait.
    void updateFrameClock();
    // Bytes the next read may take without passing the budget.
    std::size_t readRoom() const;
    // Takes from the budget what the buffered input needs: the bytes held,
    // or the whole of a frame whose beginning is held. False when the
    // connection must wait for the budget (or was closed).
    bool settleInputCharge();
    uint32_t frameLimit() const;
    // Bytes still missing of a large open frame (SIZE_MAX for any other):
    // a read stops at its end.
    std::size_t restOfLargeFrame() const;
    // Requests in flight past which the socket is not read.
    uint32_t inFlightLimit() const;
    void chargeUnsent(std::size_t bytes);
    void releaseUnsent(std::size_t bytes);
    // Holds the connection once its unsent bytes pass the share, and
    // releases it (and reads on) once they are back within it.
    void checkReplyShare();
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
    protocol::PeerServerInfo peerServer_;
    bool registered_ = false;

    // A frame larger than the limit from a logged-in client: its command id
    // is answered "请求过大", the rest of it is read and thrown away.
    // False (and in line for the room) while the receive queue is full.
    bool roomForRequest(const std::shared_ptr<Ostrel_ClientSocket>& self);
    bool refuseOversized(const std::shared_ptr<Ostrel_ClientSocket>& self, std::string_view rest);

    InputBuffer input_;    // bytes of frames not yet complete
    std::string writing_;  // the bytes of the write in flight
    std::string pending_;  // frames queued behind it
    bool writeInFlight_ = false;
    bool waitPending_ = false;

    // Flow control; see RequestQueued and BufferBudget.
    uint32_t inFlight_ = 0;
    std::size_t requestCharge_ = 0;  // taken from the budget for queued requests
    std::size_t inputCharge_ = 0;    // for input_ (at least its size once settled)
    std::size_t unsentCharge_ = 0;   // for writing_ and pending_
    bool waitingForBudget_ = false;
    bool waitingForRoom_ = false;    // a whole request waits for the receive queue
    bool heldForReplies_ = false;    // its unsent replies are past the share
    uint64_t discardRemaining_ = 0;  // bytes of an oversized frame still to skip
    bool headFrameWhole_ = false;    // input_ starts with a whole frame held back
    bool frameOpen_ = false;         // input_ starts with an incomplete frame
    // The time of the open frame during which the server was ready to read:
    // frameReady_ up to frameClockSince_, and since then while running.
    std::chrono::steady_clock::duration frameReady_{};
    std::chrono::steady_clock::time_point frameClockSince_{};
    bool frameClockRunning_ = false;
};

}  // namespace net
