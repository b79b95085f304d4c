#include "net/Ostrel_NetSystem.h"

#include <gtest/gtest.h>

#include <asio.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "host/ServerOptions.h"
#include "host/Settings.h"
#include "mox/Log.h"
#include "mox/Thread.h"
#include "mox/Utility.h"
#include "protocol/Frame.h"
#include "protocol/PeerMessages.h"
#include "protocol/PeerServer.h"

namespace {

const std::string kPeerSecret = "shared by the peers";
// The server's clock, which registrations are signed against.
constexpr int64_t kServerNowMs = 1797638400000;

class NetSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The observer keeps only warnings, so warnings() says nothing about errors or messages.
        // It may run on the network thread while a test reads the list, hence the lock.
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            std::lock_guard lock(mutex_);
            if (level == mox::Log::Level::Warning)
                warnings_.push_back(text);
        });
    }

    void TearDown() override {
        // The thread is stopped while the observer is still set, so warnings of the shutdown have
        // somewhere to go. The observer captures this fixture and must be cleared before the
        // fixture is destroyed.
        thread_.stop();
        mox::Log::setObserver({});
    }

    // Listens on 127.0.0.1 on a free port. The loop's pause is an hour long,
    // so anything that happens proves the network thread was woken for it.
    // The shipped receive bound; tests change what they look at.
    static net::Ostrel_NetSystem::Options TestOptions() {
        net::Ostrel_NetSystem::Options options = ShippedOptions();
        options.receiveBound = 500;
        // These tests pipeline from connections without a login; their own
        // limit is tested on its own.
        options.limits.maxInFlightBeforeLogin = options.limits.maxInFlight;
        options.limits.peerSecret = kPeerSecret;
        options.limits.wallClockMs = [] { return kServerNowMs; };
        return options;
    }
    // What the host makes of a settings file that sets nothing.
    static net::Ostrel_NetSystem::Options ShippedOptions() {
        return NetOptionsFrom(host::DefaultSettings());
    }

    void Start(net::Ostrel_NetSystem::Options options = TestOptions()) {
        options.address = "127.0.0.1";
        options.port = 0;
        options.yieldMilliseconds = 3600 * 1000;
        net_ = std::make_shared<net::Ostrel_NetSystem>(options);
        ASSERT_TRUE(thread_.start(net_));
        port_ = net_->listeningPort();
        ASSERT_NE(port_, 0);
    }

    std::vector<std::string> warnings() {
        std::lock_guard lock(mutex_);
        return warnings_;
    }
    std::size_t warningsContaining(const std::string& part) {
        auto all = warnings();
        return std::count_if(all.begin(), all.end(), [&](const std::string& w) {
            return w.find(part) != std::string::npos;
        });
    }
    // As one service lane that finishes each entry before the next: the
    // oldest entry, or an empty one.
    net::ReceivedEntry PopReceived() {
        net::ReceivedEntry entry = net_->receiveQueue().Pop(std::chrono::milliseconds(0));
        if (entry)
            net_->receiveQueue().Done(entry.connection);
        return entry;
    }
    // A lane is done with the request: its end, without a reply.
    void RequestFinished(const net::ConnectionPtr& connection,
                         const protocol::CCmdKorvaneRequest& request) {
        net::ReplyEntry entry;
        entry.connection = connection;
        entry.requestFinished = true;
        entry.requestBytes = net::Ostrel_NetSystem::RequestBytes(request);
        net_->PushReply(std::move(entry));
    }
    void PushReply(const net::ConnectionPtr& connection,
                   mox::SharedPtr<protocol::CCmdKorvaneReply> reply) {
        net_->PushReply(net::ReplyEntry{{connection, std::move(reply)}});
    }
    // Takes everything off the receive queue, as the service thread would:
    // requests wait in pending_ for Next(), losses are noted in lost_.
    void Collect() {
        while (net::ReceivedEntry entry = PopReceived()) {
            if (entry.connectionLost)
                lost_.push_back(entry.connection->connectionNumber());
            else
                pending_.push_back(std::move(entry));
        }
    }
    std::size_t pendingRequests() {
        Collect();
        return pending_.size();
    }
    net::ReceivedEntry Next() {
        Collect();
        if (pending_.empty())
            return {};
        net::ReceivedEntry entry = std::move(pending_.front());
        pending_.pop_front();
        return entry;
    }
    const std::vector<uint32_t>& lost() {
        Collect();
        return lost_;
    }
    bool wasLost(uint32_t number) {
        const auto& all = lost();
        return std::find(all.begin(), all.end(), number) != all.end();
    }

    // Sends one request and takes its entry off the receive queue.
    net::ReceivedEntry RoundTrip(TestClient& client, int32_t commandId = 3) {
        client.sendRequest(commandId, "");
        EXPECT_TRUE(WaitUntil([&] { return pendingRequests() > 0; }));
        return Next();
    }

    static mox::SharedPtr<protocol::CCmdKorvaneReply> Reply(int32_t commandId,
                                                            std::string message) {
        auto reply = std::make_shared<protocol::CCmdKorvaneReply>();
        reply->commandId = commandId;
        reply->packager = std::move(message);
        return reply;
    }

    std::shared_ptr<net::Ostrel_NetSystem> net_;
    mox::Thread thread_;
    uint16_t port_ = 0;
    std::mutex mutex_;  // protects warnings_
    std::vector<std::string> warnings_;
    // Test thread only.
    std::deque<net::ReceivedEntry> pending_;
    // Numbers in the order the losses were popped.
    std::vector<uint32_t> lost_;
};

TEST_F(NetSystemTest, RequestsAreQueuedInOrderAndRepliesLeaveInThatOrder) {
    Start();
    TestClient client(port_);
    ASSERT_TRUE(client.connected());
    // All five in one write: the server must split the stream itself.
    std::string burst;
    for (int32_t id = 1; id <= 5; ++id) {
        protocol::CCmdKorvaneRequest request;
        request.commandId = id;
        request.packager = "message " + std::to_string(id);
        burst += protocol::wire::EncodeEnvelopeFrame(request);
    }
    client.sendRaw(burst);
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 5; }));

    std::vector<net::ReceivedEntry> entries;
    for (int32_t id = 1; id <= 5; ++id) {
        auto entry = PopReceived();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry.envelope->commandId, id);
        EXPECT_EQ(entry.envelope->packager, "message " + std::to_string(id));
        EXPECT_TRUE(entry.connection->isOpen());
        entries.push_back(entry);
    }
    EXPECT_FALSE(PopReceived());
    EXPECT_EQ(entries.front().connection, entries.back().connection);

    for (auto& entry : entries)
        PushReply(entry.connection,
                  Reply(entry.envelope->commandId, "reply " + entry.envelope->packager));
    for (int32_t id = 1; id <= 5; ++id) {
        auto frame = client.readFrame();
        ASSERT_TRUE(frame) << "reply " << id << " did not arrive";
        EXPECT_EQ(frame->headType, protocol::wire::kHeadKorvaneReply);
        protocol::CCmdKorvaneReply reply;
        ASSERT_TRUE(protocol::wire::DecodeEnvelopeBody(frame->body, reply));
        EXPECT_EQ(reply.commandId, id);
        EXPECT_EQ(reply.packager, "reply message " + std::to_string(id));
    }
}

TEST_F(NetSystemTest, FrameArrivingByteByByteIsReassembled) {
    Start();
    TestClient client(port_);
    protocol::CCmdKorvaneRequest request;
    request.commandId = 12;
    request.packager = std::string(300, 'p');
    const std::string bytesOnWire = protocol::wire::EncodeEnvelopeFrame(request);
    for (char byte : bytesOnWire) client.sendRaw(std::string_view(&byte, 1));
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 1; }));
    auto entry = PopReceived();
    EXPECT_EQ(entry.envelope->commandId, 12);
    EXPECT_EQ(entry.envelope->packager, request.packager);
}

TEST_F(NetSystemTest, FullQueueStopsTheReadingUntilALaneTakesOne) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.receiveBound = 2;
    Start(options);
    TestClient client(port_);
    TestClient other(port_);
    // Logged in: those without a login would stop at their share of the
    // queue before it is full.
    for (TestClient* each : {&client, &other}) {
        net::ReceivedEntry first = RoundTrip(*each);
        ASSERT_TRUE(first);
        first.connection->MarkLoggedIn();
        RequestFinished(first.connection, *first.envelope);
    }
    for (int32_t id = 1; id <= 3; ++id) client.sendRequest(id, "");
    other.sendRequest(9, "");
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 2; }));
    // Nothing read is dropped: the others wait in their connections.
    EXPECT_EQ(PopReceived().envelope->commandId, 1);
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 2; }));
    std::vector<int32_t> ids;
    while (ids.size() < 3) {
        ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() > 0; }));
        ids.push_back(PopReceived().envelope->commandId);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 9}));
    EXPECT_EQ(net_->stats().requestsDropped.load(), 0u);
    EXPECT_EQ(warningsContaining("[AS]CMD:"), 0u);
}

TEST_F(NetSystemTest, ConnectionPastItsRequestsInFlightIsReadOnlyAsTheyFinish) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.maxInFlight = 3;
    Start(options);
    TestClient client(port_);
    for (int32_t id = 1; id <= 5; ++id) client.sendRequest(id, "");
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 3; }));
    // Taking them off the queue is not enough: they are still running.
    std::vector<net::ReceivedEntry> running;
    while (net::ReceivedEntry entry = Next()) running.push_back(std::move(entry));
    ASSERT_EQ(running.size(), 3u);

    RequestFinished(running[0].connection, *running[0].envelope);
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    EXPECT_EQ(Next().envelope->commandId, 4);
    // Its reply goes out before the finish is counted, so the client never
    // waits for a reply it was promised.
    PushReply(running[1].connection, Reply(2, "two"));
    RequestFinished(running[1].connection, *running[1].envelope);
    auto reply = client.readFrame();
    ASSERT_TRUE(reply);
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    EXPECT_EQ(Next().envelope->commandId, 5);
    EXPECT_EQ(warningsContaining("[AS]CMD:"), 0u);
}

TEST_F(NetSystemTest, FrameLimitBeforeALoginIsLiftedOnceAUserLoggedIn) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.maxFrameBytesBeforeLogin = 100;
    Start(options);
    TestClient client(port_);
    net::ReceivedEntry first = RoundTrip(client);
    ASSERT_TRUE(first);
    first.connection->MarkLoggedIn();
    client.sendRequest(7, std::string(5000, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    EXPECT_EQ(Next().envelope->packager.size(), 5000u);

    TestClient stranger(port_);
    stranger.sendRequest(7, std::string(5000, 'x'));
    EXPECT_TRUE(stranger.waitForClose());
    EXPECT_EQ(warningsContaining("frame of 5006 bytes before a login (at most 100)"), 1u);
}

TEST_F(NetSystemTest, FrameThatDoesNotFitTheBudgetWaitsUntilBytesComeFree) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.maxBufferedBytes = std::size_t{400} * 1024;
    Start(options);
    TestClient first(port_);
    TestClient second(port_);
    net::ReceivedEntry a = RoundTrip(first);
    net::ReceivedEntry b = RoundTrip(second);
    a.connection->MarkLoggedIn();
    b.connection->MarkLoggedIn();
    RequestFinished(a.connection, *a.envelope);
    RequestFinished(b.connection, *b.envelope);

    // 250 KiB each: the second does not fit beside the first while the
    // first is queued.
    first.sendRequest(1, std::string(250 * 1024, 'a'));
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    net::ReceivedEntry big = Next();
    second.sendRequest(2, std::string(250 * 1024, 'b'));
    // The first is still held; the second cannot have been read whole. A
    // small request of the first gets through meanwhile.
    first.sendRequest(3, "");
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    EXPECT_EQ(Next().envelope->commandId, 3);

    RequestFinished(big.connection, *big.envelope);
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
    net::ReceivedEntry late = Next();
    EXPECT_EQ(late.envelope->commandId, 2);
    EXPECT_EQ(late.envelope->packager.size(), 250u * 1024u);
    EXPECT_TRUE(first.connected());
}

TEST_F(NetSystemTest, IncompleteFrameIsClosedAfterTheTimeOut) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.frameTimeout = std::chrono::milliseconds(200);
    Start(options);
    TestClient slow(port_);
    TestClient steady(port_);
    slow.sendRaw(std::string("\x20\x00\x00\x00\x0e\x01", 6));
    EXPECT_TRUE(slow.waitForClose());
    EXPECT_EQ(warningsContaining("frame not whole after 0.2 s"), 1u);
    EXPECT_TRUE(RoundTrip(steady));
}

TEST_F(NetSystemTest, AcceptOutOfDescriptorsBacksOffAndServesTheClientOnceItCan) {
    Start();
    TestClient served(port_);
    // The round trip makes sure the server has already accepted this client. Otherwise its
    // descriptor could be opened after the count below and upset it.
    ASSERT_TRUE(RoundTrip(served));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    // The listing includes the descriptor of the iterator itself, which is closed after the loop.
    // The count is therefore one above what stays in use: with 20 in use it is 21, which leaves
    // one number free as long as the numbers have no gaps.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++open;
    }
    // The client's socket takes the last descriptor; the server's accept
    // finds none.
    rlimit tight = saved;
    tight.rlim_cur = open;
    // The limit holds for the whole process, and client and server share it here. Nothing that
    // opens a file may come between this line and the one that puts the limit back.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    TestClient waiting(port_);
    const bool failed = WaitUntil(
        [&] { return warningsContaining("accept failed 1 times since the last line") == 1; });
    // The old limit is restored before the result is checked, because a failed ASSERT leaves the
    // test and the tests after it would run with no descriptors to spare.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(failed);
    // The connection accepted before is served meanwhile.
    EXPECT_TRUE(RoundTrip(served));
    // The listener stayed open: the next client is accepted.
    TestClient next(port_);
    ASSERT_TRUE(WaitUntil([&] { return warningsContaining("accepting again after") == 1; }));
    EXPECT_TRUE(RoundTrip(next));
}

TEST_F(NetSystemTest, BrokenFrameClosesOnlyItsOwnConnection) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.maxFrameBytes = 1024;
    Start(options);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        // Only the length field is sent: the refusal may not wait for the body.
        {"longer than the limit", std::string("\x01\x04\x00\x00", 4)},
        {"huge length", std::string("\xff\xff\xff\xff", 4)},
        {"shorter than its head type", std::string("\x01\x00\x00\x00\x0e", 5)},
        {"request without command id",
         protocol::wire::EncodeFrame(protocol::wire::kHeadKorvaneRequest, "\x01\x02")},
        {"registration cut short",
         protocol::wire::EncodeFrame(protocol::wire::kHeadServerRegister, "\x01")},
    };
    TestClient good(port_);
    auto goodEntry = RoundTrip(good);
    ASSERT_TRUE(goodEntry);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto warningsBefore = warnings().size();
        TestClient bad(port_);
        // A valid request first, so that the connection is known to be accepted.
        auto badEntry = RoundTrip(bad);
        ASSERT_TRUE(badEntry);
        bad.sendRaw(c.bytes);
        EXPECT_TRUE(bad.waitForClose());
        ASSERT_TRUE(WaitUntil([&] { return wasLost(badEntry.connection->connectionNumber()); }));
        EXPECT_FALSE(badEntry.connection->isOpen());
        EXPECT_EQ(warnings().size(), warningsBefore + 1);
        EXPECT_EQ(pendingRequests(), 0u);

        // The other connection carries on both ways.
        auto entry = RoundTrip(good, 7);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry.envelope->commandId, 7);
        PushReply(entry.connection, Reply(7, "still here"));
        auto frame = good.readFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body.substr(4), "still here");
    }
    EXPECT_FALSE(wasLost(goodEntry.connection->connectionNumber()));
}

// Once a user has logged in over the connection they are ignored; before,
// they close it.
TEST_F(NetSystemTest, FramesOfOtherHeadTypesCloseAConnectionWithoutALogin) {
    Start();
    TestClient staff(port_);
    auto staffEntry = RoundTrip(staff);
    ASSERT_TRUE(staffEntry);
    staffEntry.connection->MarkLoggedIn();

    struct Case {
        const char* what;
        uint16_t headType;
    };
    const Case cases[] = {
        {"unknown", 999},
        {"a reply", protocol::wire::kHeadKorvaneReply},
        {"a fade notice", protocol::wire::kHeadServerFadeNotify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestClient anonymous(port_);
        auto entry = RoundTrip(anonymous);
        ASSERT_TRUE(entry);
        anonymous.sendFrame(c.headType, std::string(8, '\0'));
        anonymous.sendRequest(5, "never read");
        EXPECT_TRUE(anonymous.waitForClose());
        ASSERT_TRUE(WaitUntil([&] { return wasLost(entry.connection->connectionNumber()); }));
        EXPECT_EQ(warningsContaining("closed: head type " + std::to_string(c.headType) +
                                     " before a login"),
                  1u);

        staff.sendFrame(c.headType, std::string(8, '\0'));
        staff.sendRequest(5, "x");
        ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 1; }));
        auto next = Next();
        EXPECT_EQ(next.envelope->commandId, 5);
        EXPECT_EQ(next.connection, staffEntry.connection);
        EXPECT_TRUE(next.connection->isOpen());
    }
}

TEST_F(NetSystemTest, LostConnectionReportsItsNumberAndItsRepliesAreDropped) {
    Start();
    TestClient gone(port_);
    TestClient stays(port_);
    auto goneEntry = RoundTrip(gone, 1);
    auto staysEntry = RoundTrip(stays, 2);
    ASSERT_TRUE(goneEntry && staysEntry);
    const uint32_t number = goneEntry.connection->connectionNumber();
    EXPECT_NE(number, staysEntry.connection->connectionNumber());

    gone.close();
    // Replies are pushed only after the loss has been seen, so that the first one surely goes to a
    // closed connection.
    ASSERT_TRUE(WaitUntil([&] { return wasLost(number); }));
    EXPECT_EQ(lost(), std::vector<uint32_t>{number});
    EXPECT_FALSE(goneEntry.connection->isOpen());
    // The number outlives the socket: it ties the connection to its users.
    EXPECT_EQ(goneEntry.connection->connectionNumber(), number);

    const auto warningsBefore = warnings().size();
    PushReply(goneEntry.connection, Reply(1, "nobody listens"));
    // Pushed second, so its arrival shows the network thread at work on the replies before the
    // warnings are counted.
    PushReply(staysEntry.connection, Reply(2, "for you"));
    auto frame = stays.readFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.substr(4), "for you");
    EXPECT_EQ(warnings().size(), warningsBefore);
}

TEST_F(NetSystemTest, LostPeerServerIsAnnouncedToEveryOtherConnection) {
    Start();
    TestClient first(port_);
    TestClient second(port_);
    TestClient peer(port_);
    ASSERT_TRUE(RoundTrip(first) && RoundTrip(second));
    auto peerEntry = RoundTrip(peer);
    ASSERT_TRUE(peerEntry);

    protocol::CCmdServerRegister info;
    info.kind = 4;
    info.server_id[0] = 0xAB;
    info.server_id[15] = 0x01;
    info.server_name = "仓库服务器";
    info.ip = "10.0.0.9";
    info.port = 9000;
    info.version = "2.1";
    info.time_ms = kServerNowMs;
    info.proof = PeerRegistrationProof(info, kPeerSecret);
    peer.sendFrame(protocol::wire::kHeadServerRegister, protocol::wire::Encode(info));
    peer.close();
    ASSERT_TRUE(WaitUntil([&] { return wasLost(peerEntry.connection->connectionNumber()); }));

    for (TestClient* client : {&first, &second}) {
        auto frame = client->readFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->headType, protocol::wire::kHeadServerFadeNotify);
        protocol::CCmdServerFadeNotify notice;
        ASSERT_TRUE(protocol::wire::Decode(frame->body, notice));
        EXPECT_EQ(notice.kind, info.kind);
        EXPECT_EQ(notice.server_id, info.server_id);
        EXPECT_EQ(notice.server_name, info.server_name);
        EXPECT_EQ(notice.ip, info.ip);
        EXPECT_EQ(notice.port, info.port);
        EXPECT_EQ(notice.version, info.version);
    }
    EXPECT_EQ(warningsContaining("丢失服务器 \"仓库服务器\" 10.0.0.9:9000"), 1u);
    EXPECT_EQ(warningsContaining("网络连接中断 \"仓库服务器\" 10.0.0.9:9000(127.0.0.1:"), 1u);
}

// A refused registration closes its connection with a warning and is never
// announced to anyone.
TEST_F(NetSystemTest, PeerRegistrationWithoutAVerifiedProofIsRefused) {
    protocol::CCmdServerRegister good;
    good.kind = 4;
    good.server_id[0] = 0x11;
    good.server_name = "仓库服务器";
    good.ip = "10.0.0.9";
    good.port = 9000;
    good.version = "2.1";
    good.time_ms = kServerNowMs;
    auto signedWith = [](protocol::CCmdServerRegister info, const std::string& secret) {
        info.proof = PeerRegistrationProof(info, secret);
        return info;
    };
    protocol::CCmdServerRegister longName = good;
    longName.server_name = std::string(257, 'n');
    protocol::CCmdServerRegister tampered = signedWith(good, kPeerSecret);
    tampered.port = 9001;
    struct Case {
        const char* what;
        std::vector<std::string> bodies;
        const char* refusal;
    };
    const Case cases[] = {
        {"no proof", {protocol::wire::Encode(good)}, "the proof does not verify"},
        {"wrong secret",
         {protocol::wire::Encode(signedWith(good, "other"))},
         "the proof does not verify"},
        {"field changed after signing",
         {protocol::wire::Encode(tampered)},
         "the proof does not verify"},
        {"long name, signed",
         {protocol::wire::Encode(signedWith(longName, kPeerSecret))},
         "a text is longer than 256 bytes"},
        {"second registration",
         {protocol::wire::Encode(signedWith(good, kPeerSecret)),
          protocol::wire::Encode(signedWith(good, kPeerSecret))},
         "a second registration"},
    };
    Start();
    TestClient other(port_);
    ASSERT_TRUE(RoundTrip(other));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = std::string("server registration refused (") + c.refusal;
        const std::size_t before = warningsContaining(line);
        TestClient peer(port_);
        for (const std::string& body : c.bodies)
            peer.sendFrame(protocol::wire::kHeadServerRegister, body);
        EXPECT_TRUE(peer.waitForClose());
        ASSERT_TRUE(WaitUntil([&] { return warningsContaining(line) == before + 1; }));
    }
    // Only the peer whose first registration stood is announced; the other
    // connection is still served.
    EXPECT_EQ(warningsContaining("丢失服务器"), 1u);
    auto notice = other.readFrame();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->headType, protocol::wire::kHeadServerFadeNotify);
    auto entry = RoundTrip(other);
    ASSERT_TRUE(entry);
    PushReply(entry.connection, Reply(3, "still here"));
    auto frame = other.readFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->headType, protocol::wire::kHeadKorvaneReply);
}

TEST_F(NetSystemTest, WithoutAPeerSecretEveryRegistrationIsRefused) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.peerSecret.clear();
    Start(options);
    protocol::CCmdServerRegister info;
    info.server_id[0] = 1;
    info.proof = PeerRegistrationProof(info, "");
    TestClient peer(port_);
    peer.sendFrame(protocol::wire::kHeadServerRegister, protocol::wire::Encode(info));
    EXPECT_TRUE(peer.waitForClose());
    ASSERT_TRUE(WaitUntil([&] {
        return warningsContaining("server registration refused (no peer secret is set)") == 1u;
    }));
}

TEST_F(NetSystemTest, OrdinaryClientLeavesWithoutWarning) {
    Start();
    auto client = std::make_unique<TestClient>(port_);
    auto entry = RoundTrip(*client);
    ASSERT_TRUE(entry);
    // Destroying the client ends its connection, with no broken or partial frame left behind.
    client.reset();
    ASSERT_TRUE(WaitUntil([&] { return wasLost(entry.connection->connectionNumber()); }));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(NetSystemTest, ClientThatStopsReadingIsHeldUntilItReadsAndGetsEveryReplyInOrder) {
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.limits.replyShareBytes = std::size_t{1024} * 1024;
    Start(options);
    TestClient silent(port_, 4096);
    auto running = RoundTrip(silent, 1);
    ASSERT_TRUE(running);
    silent.sendRequest(2, "queued before its replies piled up");
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 1; }));

    // Far more than socket buffers take in, so replies must pile up.
    constexpr int kReplies = 48;
    const auto body = [](int i) { return std::to_string(i) + std::string(256 * 1024, 'r'); };
    for (int i = 0; i < kReplies; ++i) PushReply(running.connection, Reply(1, body(i)));
    // Held: its queued request no longer counts, and no lane gets it.
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 0; }));
    silent.sendRequest(3, "sent while held");
    EXPECT_FALSE(PopReceived());

    TestClient other(port_);
    auto served = RoundTrip(other, 9);
    ASSERT_TRUE(served);
    PushReply(served.connection, Reply(9, "served meanwhile"));
    ASSERT_TRUE(other.readFrame());
    EXPECT_TRUE(pending_.empty());

    for (int i = 0; i < kReplies; ++i) {
        auto frame = silent.readFrame();
        ASSERT_TRUE(frame) << i;
        ASSERT_EQ(frame->body.substr(protocol::wire::kEnvelopeCommandIdBytes), body(i)) << i;
    }
    // Once read, the held requests are taken again, in order.
    ASSERT_TRUE(WaitUntil([&] { return pendingRequests() == 2; }));
    EXPECT_EQ(Next().envelope->commandId, 2);
    EXPECT_EQ(Next().envelope->commandId, 3);
    EXPECT_TRUE(running.connection->isOpen());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(NetSystemTest, ShutdownClosesTheListenerAndReleasesQueuedEntries) {
    Start();
    TestClient client(port_);
    client.sendRequest(3, "left behind");
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 1; }));
    thread_.stop();
    // The request was queued before the stop, so an empty pop shows that the queue let go of it
    // rather than that it never came.
    EXPECT_FALSE(PopReceived());
    EXPECT_EQ(net_->listeningPort(), 0);
    EXPECT_TRUE(client.waitForClose());
    // port_ still holds the number from Start, while the system itself now reports 0.
    TestClient late(port_);
    EXPECT_FALSE(late.connected());
}

// Every line the log takes while the test runs, with its level.
class LogLines {
public:
    LogLines() {
        mox::Log::setObserver([this](mox::Log::Level level, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(level, text);
        });
    }
    ~LogLines() { mox::Log::setObserver({}); }
    std::size_t count(mox::Log::Level level, const std::string& part) {
        std::lock_guard lock(mutex_);
        return std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
            return line.first == level && line.second.find(part) != std::string::npos;
        });
    }
    // Gives a copy of the oldest line of that level, or an empty string if there is none yet.
    std::string first(mox::Log::Level level) {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.first == level)
                return line.second;
        return {};
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<mox::Log::Level, std::string>> lines_;
};

TEST_F(NetSystemTest, AddressNotOfThisMachineKeepsTryingToListen) {
    LogLines log;
    const unsigned whistlesBefore = mox::Log::whistleCount();
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.address = "203.0.113.7";  // documentation range, never local
    options.port = 0;
    options.limits.listenRetry = std::chrono::milliseconds(20);
    auto net = std::make_shared<net::Ostrel_NetSystem>(options);
    mox::Thread thread;
    // The system runs without a listening socket and keeps trying.
    ASSERT_TRUE(thread.start(net));
    EXPECT_EQ(log.first(mox::Log::Level::Message), "启动中央控制服务器网络端口(203.0.113.7:0)");
    EXPECT_TRUE(WaitUntil([&] { return mox::Log::whistleCount() > whistlesBefore; }));
    EXPECT_EQ(net->listeningPort(), 0);
    thread.stop();
    // Retried many times over, but told once: the next line is a minute away.
    EXPECT_EQ(log.count(mox::Log::Level::Error, "listen on 203.0.113.7:0 failed: "), 1u);
    EXPECT_EQ(log.count(mox::Log::Level::Error, "still failing"), 0u);
}

TEST_F(NetSystemTest, BusyPortIsListenedOnOnceItIsFree) {
    // Another process's listener on the port the server wants.
    auto blocker = std::make_unique<asio::io_context>();
    auto holder = std::make_unique<asio::ip::tcp::acceptor>(
        *blocker, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const uint16_t port = holder->local_endpoint().port();

    LogLines log;
    net::Ostrel_NetSystem::Options options = TestOptions();
    options.address = "127.0.0.1";
    options.port = port;
    options.limits.listenRetry = std::chrono::milliseconds(20);
    net_ = std::make_shared<net::Ostrel_NetSystem>(options);
    ASSERT_TRUE(thread_.start(net_));
    const std::string failed = "listen on 127.0.0.1:" + std::to_string(port) + " failed: ";
    ASSERT_TRUE(WaitUntil([&] { return log.count(mox::Log::Level::Error, failed) == 1; }));
    EXPECT_EQ(net_->listeningPort(), 0);

    holder.reset();
    ASSERT_TRUE(WaitUntil([&] { return net_->listeningPort() == port; }));
    EXPECT_EQ(log.count(mox::Log::Level::Message,
                        "listening on 127.0.0.1:" + std::to_string(port) + " after "),
              1u);
    EXPECT_EQ(log.count(mox::Log::Level::Error, failed), 1u);
    TestClient client(port);
    ASSERT_TRUE(client.connected());
    auto entry = RoundTrip(client);
    EXPECT_TRUE(entry);
}

TEST_F(NetSystemTest, ListeningLineNamesTheBoundAddressAndPort) {
    LogLines log;
    // The line is written during the start, so the log has to be watched before it.
    Start();
    EXPECT_EQ(
        log.count(mox::Log::Level::Message, "listening on 127.0.0.1:" + std::to_string(port_)), 1u);
}

TEST_F(NetSystemTest, LossIsQueuedBehindTheRequestsOfItsConnection) {
    Start();
    TestClient client(port_);
    for (int32_t id = 1; id <= 3; ++id) client.sendRequest(id, "");
    client.close();
    // Nobody takes entries meanwhile: the loss must wait in the queue, after
    // the three requests, even though they reached it first.
    // The count is of requests: a loss is not one.
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 3; }));
    std::vector<net::ReceivedEntry> entries;
    ASSERT_TRUE(WaitUntil([&] {
        while (net::ReceivedEntry entry = PopReceived()) entries.push_back(std::move(entry));
        return entries.size() == 4;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(entries[i].connectionLost);
        EXPECT_EQ(entries[i].envelope->commandId, i + 1);
    }
    EXPECT_TRUE(entries[3].connectionLost);
    EXPECT_EQ(entries[3].connection, entries[0].connection);
    // Closed by the time its loss can be seen.
    EXPECT_FALSE(entries[3].connection->isOpen());
}

TEST_F(NetSystemTest, LossOfAConnectionHeldBackComesAfterItsRequests) {
    net::Ostrel_NetSystem::Options options = ShippedOptions();
    options.receiveBound = 1;
    Start(options);
    TestClient client(port_);
    client.sendRequest(1, "");
    client.sendRequest(2, "");
    client.close();
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 1; }));
    EXPECT_EQ(PopReceived().envelope->commandId, 1);
    ASSERT_TRUE(WaitUntil([&] { return net_->receiveCount() == 1; }));
    EXPECT_EQ(PopReceived().envelope->commandId, 2);
    ASSERT_TRUE(WaitUntil([&] { return !lost().empty(); }));
    EXPECT_EQ(warningsContaining("[AS]CMD:"), 0u);
}

TEST_F(NetSystemTest, ConnectionNumbersAreNeverGivenTwice) {
    Start();
    // The server side's socket handle of a closed connection goes to the next
    // accept at once; its number must not.
    std::vector<uint32_t> seen;
    for (int i = 0; i < 20; ++i) {
        TestClient client(port_);
        auto entry = RoundTrip(client);
        ASSERT_TRUE(entry);
        const uint32_t number = entry.connection->connectionNumber();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), number), 0) << number;
        seen.push_back(number);
        client.close();
        // Waiting for the loss makes sure the server has closed its socket before the next client
        // connects, so that the handle is free to be used again.
        ASSERT_TRUE(WaitUntil([&] { return wasLost(number); }));
    }
}

}  // namespace
