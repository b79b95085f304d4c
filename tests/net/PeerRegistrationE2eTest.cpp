// Peer servers against the real server over real sockets: a registration
// stands only with a proof under the shared PeerSecret and texts that fit;
// when a registered peer goes, every other connection hears of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerFixture.h"
#include "SessionCalls.h"
#include "protocol/Frame.h"
#include "protocol/PeerServer.h"

namespace korvane::test {
namespace {

const std::string kSecret = "shared by the peers";

CCmdServerRegister Peer(std::string name) {
    CCmdServerRegister info;
    info.kind = 4;
    info.server_id[0] = 0xAB;
    info.server_id[15] = 0x01;
    info.server_name = std::move(name);
    info.ip = "10.0.0.9";
    info.port = 9000;
    info.version = "2.1";
    return info;
}

CCmdServerRegister Signed(CCmdServerRegister info, const std::string& secret) {
    info.proof = PeerRegistrationProof(info, secret);
    return info;
}

// The next frame the client gets, which must be the notice about a lost peer.
CCmdServerFadeNotify NextFadeNotice(KorvaneClient& client) {
    uint16_t headType = 0;
    std::string body;
    CCmdServerFadeNotify notice;
    EXPECT_EQ(client.receiveFrame(headType, body, kReplyMs), KorvaneClient::Wait::Frame);
    EXPECT_EQ(headType, wire::kHeadServerFadeNotify);
    EXPECT_TRUE(wire::Decode(body, notice));
    return notice;
}

TEST(PeerRegistration, OnlyAVerifiedPeerStandsAndItsLossIsAnnounced) {
    ServerOptions options;
    options.seedSql = SeedUsersSql();
    options.extraIni = "[Korvane Server]\nPeerSecret=" + kSecret + "\n";
    ServerFixture server(options);
    ASSERT_TRUE(server.started()) << server.startError();
    // Who hears of a lost peer: a logged-in client and one that never logs in.
    ClientSession staff = LoggedIn(server, kAdmin);
    KorvaneClient bystander = server.connect();
    ASSERT_TRUE(bystander.isConnected());

    struct Case {
        const char* what;
        CCmdServerRegister registration;
        const char* refusal;  // nullptr: the registration stands
    };
    const Case cases[] = {
        {"without a proof", Peer("仓库服务器"), "the proof does not verify"},
        {"with a wrong proof", Signed(Peer("仓库服务器"), "not the secret"),
         "the proof does not verify"},
        {"with a name that is too long", Signed(Peer(std::string(257, 'n')), kSecret),
         "a text is longer than 256 bytes"},
        {"verified", Signed(Peer("仓库服务器"), kSecret), nullptr},
    };
    std::size_t seen = 0;  // output already matched: each row's line comes after it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KorvaneClient peer = server.connect();
        ASSERT_TRUE(peer.sendRaw(
            wire::EncodeFrame(wire::kHeadServerRegister, wire::Encode(c.registration))));
        if (c.refusal) {
            const std::string warning =
                std::string("server registration refused (") + c.refusal + ")";
            seen = server.waitForOutput(warning, seen);
            ASSERT_NE(seen, std::string::npos);
            CCmdKorvaneReply reply;
            EXPECT_EQ(peer.receiveReply(reply, kReplyMs), KorvaneClient::Wait::Closed);
            continue;
        }
        // The peer is still connected until it leaves.
        ASSERT_TRUE(peer.sendRequest(3, ""));
        CCmdKorvaneReply reply;
        EXPECT_EQ(peer.receiveReply(reply, kReplyMs), KorvaneClient::Wait::Frame);
        peer.close();
        seen = server.waitForOutput("丢失服务器 \"仓库服务器\" 10.0.0.9:9000", seen);
        ASSERT_NE(seen, std::string::npos);
    }

    // Each of them hears of the verified peer only, once, with its fields.
    for (KorvaneClient* client : {&staff.client(), &bystander}) {
        const CCmdServerFadeNotify notice = NextFadeNotice(*client);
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

}  // namespace
}  // namespace korvane::test
