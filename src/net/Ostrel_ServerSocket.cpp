#include "net/Ostrel_ServerSocket.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "mox/Log.h"
#include "net/Ostrel_ClientSocket.h"
#include "net/Ostrel_NetSystem.h"
#include "protocol/PeerServer.h"

namespace net {

namespace {

constexpr int kListenBacklog = 50;
// After an accept failure such as running out of descriptors, wait instead of
// spinning on the same error: 100 ms, doubling up to a second.
constexpr auto kFirstAcceptDelay = std::chrono::milliseconds(100);
constexpr auto kLongestAcceptDelay = std::chrono::milliseconds(1000);
constexpr auto kAcceptLogInterval = std::chrono::seconds(1);
constexpr auto kSweepInterval = std::chrono::seconds(1);
constexpr auto kListenFailureLogInterval = std::chrono::minutes(1);

// An IPv6 address in brackets, so that the port after it stays readable.
std::string endpointText(const asio::ip::tcp::endpoint& endpoint) {
    const std::string address = endpoint.address().to_string();
    return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" +
           std::to_string(endpoint.port());
}

}  // namespace

int64_t SystemWallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Ostrel_ServerSocket::Ostrel_ServerSocket(asio::io_context& io, Ostrel_NetSystem& net,
                                         std::string address, uint16_t port, Limits limits)
    : io_(io),
      net_(net),
      address_(std::move(address)),
      port_(port),
      limits_(limits),
      acceptor_(io),
      listenRetry_(io),
      acceptRetry_(io),
      sweep_(io),
      budget_(limits.maxBufferedBytes) {
    budget_.SetFreedHook([this] {
        // Freed deep inside a read or a write: resume the waiting
        // connections afterwards, from the loop.
        if ((budgetWaiters_[0].empty() && budgetWaiters_[1].empty()) || budgetResumePosted_)
            return;
        budgetResumePosted_ = true;
        asio::post(io_, [this] { resumeBudgetWaiters(); });
    });
}

Ostrel_ServerSocket::~Ostrel_ServerSocket() {
    close();
}

bool Ostrel_ServerSocket::open() {
    mox::Log::message("启动中央控制服务器网络端口(%s:%d)", address_.c_str(), port_);
    std::error_code error;
    if (!listenOnce(error)) {
        listenFailed(error);
        return false;
    }
    return true;
}

bool Ostrel_ServerSocket::listenOnce(std::error_code& error) {
    // Resolved anew each time: the host name may point elsewhere by now.
    asio::ip::tcp::resolver resolver(io_);
    auto endpoints = resolver.resolve(address_, std::to_string(port_),
                                      asio::ip::resolver_base::numeric_service, error);
    if (error)
        return false;
    bool ok = false;
    for (const auto& entry : endpoints) {
        std::error_code step;
        acceptor_.open(entry.endpoint().protocol(), step);
        if (!step)
            acceptor_.set_option(asio::socket_base::reuse_address(true), step);
        if (!step)
            acceptor_.bind(entry.endpoint(), step);
        if (!step)
            acceptor_.listen(kListenBacklog, step);
        if (!step) {
            ok = true;
            break;
        }
        error = step;
        acceptor_.close(step);
    }
    if (!ok)
        return false;
    const asio::ip::tcp::endpoint bound = acceptor_.local_endpoint(error);
    localPort_ = bound.port();
    if (listenFailures_ == 0)
        mox::Log::message("listening on %s", endpointText(bound).c_str());
    else
        mox::Log::message("listening on %s after %llu failed attempts", endpointText(bound).c_str(),
                          static_cast<unsigned long long>(listenFailures_));
    mox::Log::whistle(true);
    net_.ListeningOn(localPort_);
    acceptNext();
    sweepOverdueFrames();
    return true;
}

void Ostrel_ServerSocket::listenFailed(const std::error_code& error) {
    ++listenFailures_;
    const auto now = std::chrono::steady_clock::now();
    if (listenFailures_ == 1) {
        mox::Log::error("listen on %s:%d failed: %s; trying again every %g s", address_.c_str(),
                        port_, error.message().c_str(),
                        static_cast<double>(limits_.listenRetry.count()) / 1000.0);
        mox::Log::whistle(false);
        listenFailureLogged_ = now;
    } else if (now - listenFailureLogged_ >= kListenFailureLogInterval) {
        mox::Log::error("listen on %s:%d still failing after %llu attempts: %s", address_.c_str(),
                        port_, static_cast<unsigned long long>(listenFailures_),
                        error.message().c_str());
        mox::Log::whistle(false);
        listenFailureLogged_ = now;
    }
    listenRetry_.expires_after(limits_.listenRetry);
    listenRetry_.async_wait([this](const std::error_code& waitError) {
        // A wait that had already finished when close() came still runs.
        if (waitError || closed_)
            return;
        std::error_code again;
        if (!listenOnce(again))
            listenFailed(again);
    });
}

void Ostrel_ServerSocket::close() {
    std::error_code ignored;
    closed_ = true;
    listenRetry_.cancel();
    acceptRetry_.cancel();
    sweep_.cancel();
    for (auto& line : budgetWaiters_) line.clear();
    for (auto& line : roomWaiters_) line.clear();
    if (acceptor_.is_open())
        acceptor_.close(ignored);
    auto connections = std::move(registry_);
    registry_.clear();
    net_.stats().open.store(0, std::memory_order_relaxed);
    for (auto& [key, connection] : connections) connection->close();
}

void Ostrel_ServerSocket::StopTaking() {
    std::error_code ignored;
    stoppedTaking_ = true;
    listenRetry_.cancel();
    acceptRetry_.cancel();
    if (acceptor_.is_open())
        acceptor_.close(ignored);
    localPort_ = 0;
}

bool Ostrel_ServerSocket::HasUnsent() const {
    for (const auto& [key, connection] : registry_)
        if (connection->isOpen() && connection->unsentBytes() > 0)
            return true;
    return false;
}

void Ostrel_ServerSocket::acceptNext() {
    acceptor_.async_accept([this](const std::error_code& error, asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor_.is_open())
            return;
        if (error) {
            acceptFailed(error);
            return;
        }
        acceptSucceeded();
        CreateClientSocket(std::move(socket));
        acceptNext();
    });
}

void Ostrel_ServerSocket::acceptFailed(const std::error_code& error) {
    ++acceptFailures_;
    ++acceptFailuresUnlogged_;
    const auto now = std::chrono::steady_clock::now();
    if (acceptFailures_ == 1 || now - acceptFailureLogged_ >= kAcceptLogInterval) {
        mox::Log::warning("accept failed %llu times since the last line: %s",
                          static_cast<unsigned long long>(acceptFailuresUnlogged_),
                          error.message().c_str());
        acceptFailuresUnlogged_ = 0;
        acceptFailureLogged_ = now;
    }
    // The listener stays open and the connections already accepted are
    // served meanwhile; the waiting client stays in the backlog.
    acceptDelay_ = acceptDelay_.count() == 0 ? kFirstAcceptDelay
                                             : std::min(acceptDelay_ * 2, kLongestAcceptDelay);
    acceptRetry_.expires_after(acceptDelay_);
    acceptRetry_.async_wait([this](const std::error_code& waitError) {
        if (!waitError && acceptor_.is_open())
            acceptWaiting();
    });
}

void Ostrel_ServerSocket::acceptWaiting() {
    // The failed attempt used up the listener's readiness: the clients
    // already waiting in the backlog would otherwise wait for the next one to
    // arrive. Take them now, without blocking.
    std::error_code error;
    acceptor_.non_blocking(true, error);
    while (!error) {
        asio::ip::tcp::socket socket(io_);
        acceptor_.accept(socket, error);
        if (error)
            break;
        acceptSucceeded();
        CreateClientSocket(std::move(socket));
    }
    if (error == asio::error::would_block || error == asio::error::try_again)
        acceptNext();
    else
        acceptFailed(error);
}

void Ostrel_ServerSocket::acceptSucceeded() {
    if (acceptFailures_ == 0)
        return;
    mox::Log::warning("accepting again after %llu failed accepts",
                      static_cast<unsigned long long>(acceptFailures_));
    acceptFailures_ = 0;
    acceptFailuresUnlogged_ = 0;
    acceptDelay_ = std::chrono::milliseconds(0);
}

void Ostrel_ServerSocket::WaitForBudget(const std::shared_ptr<Ostrel_ClientSocket>& connection) {
    budgetWaiters_[connection->HasLogin() ? 0 : 1].push_back(connection);
}

bool Ostrel_ServerSocket::ReceiveRoom(const std::shared_ptr<Ostrel_ClientSocket>& connection) {
    const bool loggedIn = connection->HasLogin();
    if (net_.ReceiveRoom(loggedIn))
        return true;
    roomWaiters_[loggedIn ? 0 : 1].push_back(connection);
    return false;
}

void Ostrel_ServerSocket::ReceiveRoomFreed() {
    // Connections with a login first: the share of those without one may be
    // taken while the queue still has room for the others.
    if (resumeRoomLine(0))
        resumeRoomLine(1);
}

void Ostrel_ServerSocket::HoldForReplies(const Ostrel_ClientSocket& connection, bool held) {
    if (held)
        net_.receiveQueue().Hold(&connection);
    else
        net_.receiveQueue().Release(&connection);
}

bool Ostrel_ServerSocket::resumeRoomLine(int which) {
    // Each resumed connection queues what it holds while there is room; the
    // first that finds none again waits on at the back, and so does the line.
    auto& waiting = roomWaiters_[which];
    std::deque<std::weak_ptr<Ostrel_ClientSocket>> line;
    line.swap(waiting);
    bool roomLeft = true;
    while (!line.empty()) {
        auto connection = line.front().lock();
        line.pop_front();
        if (connection && connection->isOpen())
            connection->RoomFreed();
        // A connection of the second line may have logged in meanwhile and
        // wait on in the first.
        if (!waiting.empty() || !roomWaiters_[0].empty()) {
            roomLeft = false;
            break;
        }
    }
    // Those not yet resumed keep their place before any that waits anew.
    waiting.insert(waiting.begin(), line.begin(), line.end());
    return roomLeft;
}

void Ostrel_ServerSocket::resumeBudgetWaiters() {
    budgetResumePosted_ = false;
    if (resumeLine(budgetWaiters_[0]))
        resumeLine(budgetWaiters_[1]);
}

bool Ostrel_ServerSocket::resumeLine(std::deque<std::weak_ptr<Ostrel_ClientSocket>>& line) {
    // In line: the first that still cannot take its frame keeps the others
    // waiting, so that a large frame is not passed over for ever.
    while (!line.empty()) {
        auto connection = line.front().lock();
        if (connection && connection->isOpen() && !connection->RetryBudget())
            return false;
        line.pop_front();
    }
    return true;
}

void Ostrel_ServerSocket::sweepOverdueFrames() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Ostrel_ClientSocket>> overdue;
    for (auto& [key, connection] : registry_)
        if (connection->FrameOverdue(now, limits_.frameTimeout))
            overdue.push_back(connection);
    for (auto& connection : overdue) {
        mox::Log::warning("connection %u (%s) closed: frame not whole after %g s",
                          connection->connectionNumber(), connection->peerName().c_str(),
                          static_cast<double>(limits_.frameTimeout.count()) / 1000.0);
        Abandon(connection);
    }
    sweep_.expires_after(kSweepInterval);
    sweep_.async_wait([this](const std::error_code& error) {
        if (!error && acceptor_.is_open())
            sweepOverdueFrames();
    });
}

void Ostrel_ServerSocket::CreateClientSocket(asio::ip::tcp::socket socket) {
    net_.assertInSystemThread("Ostrel_ServerSocket::CreateClientSocket");
    auto connection = std::make_shared<Ostrel_ClientSocket>(*this, std::move(socket));
    registry_.emplace(connection->connectionNumber(), connection);
    NetStats::Add(net_.stats().accepted);
    net_.stats().open.store(static_cast<uint32_t>(registry_.size()), std::memory_order_relaxed);
    connection->start();
}

bool Ostrel_ServerSocket::OnFrame(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                                  const protocol::wire::FrameView& frame) {
    net_.assertInSystemThread("Ostrel_ServerSocket::OnFrame");
    switch (frame.headType) {
        case protocol::wire::kHeadKorvaneRequest: {
            protocol::CCmdKorvaneRequest decoded;
            if (!protocol::wire::DecodeEnvelopeBody(frame.body, decoded)) {
                mox::Log::warning("connection %u (%s) closed: request without a command id",
                                  connection->connectionNumber(), connection->peerName().c_str());
                Abandon(connection);
                return false;
            }
            OnRequestReceived(connection, std::move(decoded));
            return true;
        }
        case protocol::wire::kHeadServerRegister: {
            protocol::PeerServerInfo info;
            const char* refusal = nullptr;
            if (connection->hasRegistered())
                refusal = "a second registration";
            else if (!DecodePeerRegistration(frame.body, info))
                refusal = "malformed";
            else if (const protocol::PeerCheck check =
                         peerProofs_.Admit(info, limits_.peerSecret, limits_.wallClockMs());
                     check != protocol::PeerCheck::Accepted)
                refusal = PeerCheckText(check);
            if (refusal) {
                mox::Log::warning("connection %u (%s) closed: server registration refused (%s)",
                                  connection->connectionNumber(), connection->peerName().c_str(),
                                  refusal);
                Abandon(connection);
                return false;
            }
            connection->setPeerServer(std::move(info));
            return true;
        }
        default:
            // Not a command for this server. Staff clients and verified
            // peers may carry frames of their own; anyone else would only
            // make the server read them for nothing.
            if (connection->HasLogin() || connection->hasRegistered())
                return true;
            mox::Log::warning("connection %u (%s) closed: head type %u before a login",
                              connection->connectionNumber(), connection->peerName().c_str(),
                              static_cast<unsigned>(frame.headType));
            Abandon(connection);
            return false;
    }
}

void Ostrel_ServerSocket::OnRequestReceived(const std::shared_ptr<Ostrel_ClientSocket>& connection,
                                            protocol::CCmdKorvaneRequest&& decoded) {
    // At a stop nothing more is queued: what was read but not queued is
    // dropped unanswered like what is queued.
    if (stoppedTaking_)
        return;
    auto request = std::make_shared<protocol::CCmdKorvaneRequest>(std::move(decoded));
    const std::size_t bytes = Ostrel_NetSystem::RequestBytes(*request);
    net_.PushReceived(connection, std::move(request));
    connection->RequestQueued(bytes);
}

void Ostrel_ServerSocket::Abandon(const std::shared_ptr<Ostrel_ClientSocket>& connection) {
    if (!connection->isOpen())
        return;
    net_.assertInSystemThread("Ostrel_ServerSocket::Abandon");
    auto found = registry_.find(connection->connectionNumber());
    if (found == registry_.end() || found->second != connection) {
        connection->close();
        return;
    }

    const protocol::PeerServerInfo peer = connection->peerServer();
    if (IsRegisteredPeer(peer)) {
        mox::Log::warning("丢失服务器 \"%s\" %s:%d", peer.server_name.c_str(), peer.ip.c_str(),
                          peer.port);
        registry_.erase(found);
        const std::string notice = EncodeServerFadeNotify(peer);
        // A send may itself abandon a connection; walk a copy.
        std::vector<std::shared_ptr<Ostrel_ClientSocket>> others;
        others.reserve(registry_.size());
        for (auto& [key, other] : registry_) others.push_back(other);
        for (auto& other : others) other->sendFrame(protocol::wire::kHeadServerFadeNotify, notice);
    }

    registry_.erase(connection->connectionNumber());
    NetStats::Add(net_.stats().lost);
    net_.stats().open.store(static_cast<uint32_t>(registry_.size()), std::memory_order_relaxed);
    connection->close();
    // The service thread logs the connection's users out when it reaches
    // this entry, after the requests the connection sent before.
    net_.ConnectionLost(connection);
}

}  // namespace net
