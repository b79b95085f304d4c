#pragma once
// The listening socket and the registry of its connections. Decodes the
// frames each connection reads: request envelopes go to the receive queue,
// peer-server registrations are recorded, other head types are ignored once
// a user has logged in (or the peer registered) and close the connection
// before, and a frame that breaks the framing rules closes its own
// connection.
//
// Thread contract: network thread only (construction included); the entry
// points from the network layer check it.

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/BufferBudget.h"
#include "net/ConnectionLimits.h"
#include "protocol/Frame.h"
#include "protocol/RecentPeerProofs.h"

namespace net {

class Ostrel_ClientSocket;
class Ostrel_NetSystem;

class Ostrel_ServerSocket {
public:
    using Limits = ConnectionLimits;

    Ostrel_ServerSocket(asio::io_context& io, Ostrel_NetSystem& net, std::string address,
                        uint16_t port, Limits limits);
    ~Ostrel_ServerSocket();

    // Start message, then listen with backlog 50 and whistle with the
    // outcome; on success the accept loop runs. A listen that fails (port
    // busy, address not yet on the machine) is tried again every
    // Limits::listenRetry until it works or close(): the first failure is an
    // error line, then one a minute while it lasts, and the line that names
    // the address and port bound says when it worked. True when listening.
    bool open();
    // The bound port (the configured one, or the one the system chose for
    // 0); 0 while not listening.
    uint16_t localPort() const { return localPort_; }
    // Closes the listening socket and every connection without queueing
    // their loss (used at shutdown).
    void close();
    // At a stop: the listening socket closes and no connection reads any
    // more, while the replies of the commands still running go out.
    void StopTaking();
    bool taking() const { return !stoppedTaking_; }
    // True while some connection has reply bytes not yet written.
    bool HasUnsent() const;

    const Limits& limits() const { return limits_; }
    BufferBudget& budget() { return budget_; }
    // A connection that could not take what its next frame needs from the
    // budget; it is tried again, in line, when bytes come free.
    void WaitForBudget(const std::shared_ptr<Ostrel_ClientSocket>& connection);
    // True when the receive queue has room for one more request of the
    // connection; otherwise it waits in line and is told (RoomFreed) when a
    // lane has made room.
    bool ReceiveRoom(const std::shared_ptr<Ostrel_ClientSocket>& connection);
    // The network system: a lane made room in the receive queue.
    void ReceiveRoomFreed();
    // The lanes take no request of the connection while it is held (its
    // client does not read its replies), and take them again once released.
    void HoldForReplies(const Ostrel_ClientSocket& connection, bool held);

    // Called by a connection for every complete frame. False when the frame
    // made the server abandon the connection.
    bool OnFrame(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                 const protocol::wire::FrameView& frame);
    void OnRequestReceived(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                           protocol::CCmdKorvaneRequest&& decoded);
    // A lost connection: notice of a lost peer server to every other
    // connection, its close and removal, then the loss queued for the
    // service thread, which logs its users out.
    void Abandon(const std::shared_ptr<Ostrel_ClientSocket>& connection);

    std::size_t connectionCount() const { return registry_.size(); }

private:
    bool listenOnce(std::error_code& error);
    void listenFailed(const std::error_code& error);
    void acceptNext();
    void acceptFailed(const std::error_code& error);
    // After a back-off: every client waiting in the backlog, then the loop.
    void acceptWaiting();
    void acceptSucceeded();
    void CreateClientSocket(asio::ip::tcp::socket socket);
    void resumeBudgetWaiters();
    // False while the first of the line must still wait.
    bool resumeLine(std::deque<std::weak_ptr<Ostrel_ClientSocket>>& line);
    // Once a second: closes the connections whose frame is overdue.
    void sweepOverdueFrames();

    asio::io_context& io_;
    Ostrel_NetSystem& net_;
    std::string address_;
    uint16_t port_;
    uint16_t localPort_ = 0;
    Limits limits_;
    asio::ip::tcp::acceptor acceptor_;
    bool closed_ = false;
    bool stoppedTaking_ = false;
    asio::steady_timer listenRetry_;
    uint64_t listenFailures_ = 0;  // attempts failed since the start
    std::chrono::steady_clock::time_point listenFailureLogged_{};
    asio::steady_timer acceptRetry_;
    // Failed accepts (out of descriptors, mostly) back off and are counted;
    // a line with the count is written at most once a second and when
    // accepting works again.
    std::chrono::milliseconds acceptDelay_{0};
    uint64_t acceptFailures_ = 0;  // since accepting last worked
    uint64_t acceptFailuresUnlogged_ = 0;
    std::chrono::steady_clock::time_point acceptFailureLogged_{};
    asio::steady_timer sweep_;
    BufferBudget budget_;
    // Connections with a login wait in the first line, the others in the second.
    std::deque<std::weak_ptr<Ostrel_ClientSocket>> budgetWaiters_[2];
    bool budgetResumePosted_ = false;
    // By connection number, which grows with every accept, so notices reach
    // connections in a stable order.
    std::map<uint32_t, std::shared_ptr<Ostrel_ClientSocket>> registry_;
    // So that the bytes of a registration stand once.
    protocol::RecentPeerProofs peerProofs_;
    // Connections holding a whole request back until the receive queue has
    // room, in the order they began to wait: those with a login in the
    // first line, the others in the second. False when a resumed one found
    // no room again.
    bool resumeRoomLine(int which);
    std::deque<std::weak_ptr<Ostrel_ClientSocket>> roomWaiters_[2];
};

}  // namespace net
