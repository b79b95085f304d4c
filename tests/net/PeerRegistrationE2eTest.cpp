// Peer servers against the real server over real sockets: a registration
// stands only with a proof under the shared PeerSecret, valid texts that fit
// and a time near the server's clock, and its bytes stand once; when a
// registered peer goes, every other connection hears of it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "protocol/Frame.h"
#include "protocol/PeerServer.h"

namespace korvane::test {
namespace {

const std::string kSecret = "shared by the peers";

protocol::CCmdServerRegister Peer(std::string name) {
    protocol::CCmdServerRegister info;
    info.kind = 4;
    info.server_id[0] = 0xAB;
    info.server_id[15] = 0x01;
    info.server_name = std::move(name);
    info.ip = "10.0.0.9";
    info.port = 9000;
    info.version = "2.1";
    return info;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Signed at the test's clock, which is the server's, moved by offsetMs.
protocol::CCmdServerRegister Signed(protocol::CCmdServerRegister info, const std::string& secret,
                                    int64_t offsetMs = 0) {
    info.time_ms = NowMs() + offsetMs;
    info.proof = PeerRegistrationProof(info, secret);
    return info;
}

std::string RegistrationFrame(const protocol::CCmdServerRegister& info) {
    return protocol::wire::EncodeFrame(protocol::wire::kHeadServerRegister,
                                       protocol::wire::Encode(info));
}

// The connection is still served: a version check gets its reply.
void ExpectServed(cli::KorvaneClient& client) {
    ASSERT_TRUE(client.sendRequest(3, ""));
    protocol::CCmdKorvaneReply reply;
    EXPECT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Frame);
}

// The server refused what the connection sent with this reason, and closed it.
void ExpectRefused(const ServerFixture& server, cli::KorvaneClient& client,
                   const std::string& reason, std::size_t& seen) {
    seen = server.waitForOutput("server registration refused (" + reason + ")", seen);
    ASSERT_NE(seen, std::string::npos) << reason;
    protocol::CCmdKorvaneReply reply;
    EXPECT_EQ(client.receiveReply(reply, kReplyMs), cli::KorvaneClient::Wait::Closed);
}

// The next frame the client gets, which must be the notice about a lost peer.
protocol::CCmdServerFadeNotify NextFadeNotice(cli::KorvaneClient& client) {
    uint16_t headType = 0;
    std::string body;
    protocol::CCmdServerFadeNotify notice;
    EXPECT_EQ(client.receiveFrame(headType, body, kReplyMs), cli::KorvaneClient::Wait::Frame);
    EXPECT_EQ(headType, protocol::wire::kHeadServerFadeNotify);
    EXPECT_TRUE(protocol::wire::Decode(body, notice));
    return notice;
}

TEST(PeerRegistration, OnlyAVerifiedPeerStandsAndItsLossIsAnnounced) {
    ServerOptions options;
    options.seedSql = SeedUsersSql();
    options.extraIni = "[Korvane Server]\nPeerSecret=" + kSecret + "\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    // Who hears of a lost peer: a logged-in client and one that never logs in.
    cli::ClientSession staff = LoggedIn(server, kAdmin);
    cli::KorvaneClient bystander = server.connect();
    ASSERT_TRUE(bystander.isConnected());

    struct Case {
        const char* what;
        protocol::CCmdServerRegister registration;
        const char* refusal;  // nullptr: the registration stands
    };
    // Far enough from the window's edge that no test run comes near it.
    constexpr int64_t kFiveMinutes = 5 * 60 * 1000;
    const Case cases[] = {
        {"without a proof", Peer("仓库服务器"), "the proof does not verify"},
        {"with a wrong proof", Signed(Peer("仓库服务器"), "not the secret"),
         "the proof does not verify"},
        {"with a name that is too long", Signed(Peer(std::string(257, 'n')), kSecret),
         "a text is longer than 256 bytes"},
        {"with a name that is not UTF-8", Signed(Peer("仓库\xFF服务器"), kSecret),
         "a text is not valid UTF-8"},
        {"signed five minutes ago", Signed(Peer("仓库服务器"), kSecret, -kFiveMinutes),
         "its time is more than 60 s from the server's clock"},
        {"signed five minutes ahead", Signed(Peer("仓库服务器"), kSecret, kFiveMinutes),
         "its time is more than 60 s from the server's clock"},
        {"verified", Signed(Peer("仓库服务器"), kSecret), nullptr},
    };
    std::size_t seen = 0;  // output already matched: each row's line comes after it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::KorvaneClient peer = server.connect();
        ASSERT_TRUE(peer.sendRaw(RegistrationFrame(c.registration)));
        if (c.refusal) {
            ExpectRefused(server, peer, c.refusal, seen);
            continue;
        }
        // The peer is still connected until it leaves.
        ExpectServed(peer);
        peer.close();
        seen = server.waitForOutput("丢失服务器 \"仓库服务器\" 10.0.0.9:9000", seen);
        ASSERT_NE(seen, std::string::npos);
    }

    // Each of them hears of the verified peer only, once, with its fields.
    for (cli::KorvaneClient* client : {&staff.client(), &bystander}) {
        const protocol::CCmdServerFadeNotify notice = NextFadeNotice(*client);
        EXPECT_EQ(notice.kind, 4);
        EXPECT_EQ(notice.server_id, Peer("").server_id);
        EXPECT_EQ(notice.server_name, "仓库服务器");
        EXPECT_EQ(notice.ip, "10.0.0.9");
        EXPECT_EQ(notice.port, 9000);
        EXPECT_EQ(notice.version, "2.1");
    }
    EXPECT_EQ(server.countInOutput("丢失服务器"), 1u);
    EXPECT_EQ(server.countInOutput(kSecret), 0u);
    // And the logged-in client is served as before.
    EXPECT_TRUE(staff.call(3, {{"client_version", "x"}}, kReplyMs).has_value());
}

// Someone who saw a registration's bytes on the wire sends them again on
// connections of their own: refused while the peer is registered and after
// it left; the peer itself registers again with a proof of the new time.
TEST(PeerRegistration, TheBytesOfARegistrationStandOnce) {
    ServerOptions options;
    options.extraIni = "[Korvane Server]\nPeerSecret=" + kSecret + "\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    cli::KorvaneClient bystander = server.connect();
    ASSERT_TRUE(bystander.isConnected());

    const std::string seenOnTheWire = RegistrationFrame(Signed(Peer("仓库服务器"), kSecret));
    cli::KorvaneClient peer = server.connect();
    ASSERT_TRUE(peer.sendRaw(seenOnTheWire));
    ExpectServed(peer);

    std::size_t seen = 0;
    cli::KorvaneClient whileRegistered = server.connect();
    ASSERT_TRUE(whileRegistered.sendRaw(seenOnTheWire));
    ExpectRefused(server, whileRegistered, "its proof was used before", seen);
    // A registered peer, like a logged-in client, may send frames of its own.
    ASSERT_TRUE(peer.sendRaw(protocol::wire::EncodeFrame(999, "of its own")));
    ExpectServed(peer);
    peer.close();
    seen = server.waitForOutput("丢失服务器 \"仓库服务器\" 10.0.0.9:9000", seen);
    ASSERT_NE(seen, std::string::npos);

    cli::KorvaneClient afterItLeft = server.connect();
    ASSERT_TRUE(afterItLeft.sendRaw(seenOnTheWire));
    ExpectRefused(server, afterItLeft, "its proof was used before", seen);

    // A millisecond on, the peer's own new registration differs from the
    // first in its time and so in its proof.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cli::KorvaneClient back = server.connect();
    ASSERT_TRUE(back.sendRaw(RegistrationFrame(Signed(Peer("仓库服务器"), kSecret))));
    ExpectServed(back);
    back.close();
    seen = server.waitForOutput("丢失服务器 \"仓库服务器\" 10.0.0.9:9000", seen);
    ASSERT_NE(seen, std::string::npos);

    // The bystander heard of the two real registrations only.
    EXPECT_EQ(NextFadeNotice(bystander).server_name, "仓库服务器");
    EXPECT_EQ(NextFadeNotice(bystander).server_name, "仓库服务器");
    EXPECT_EQ(server.countInOutput("丢失服务器"), 2u);
    ExpectServed(bystander);
}

}  // namespace
}  // namespace korvane::test
