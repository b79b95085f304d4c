// The peer registration's proof: what it signs, the worked example of the
// protocol document, the time window and the memory that lets a proof stand
// once.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "protocol/PeerServer.h"
#include "protocol/RecentPeerProofs.h"

namespace {

// The proof literal in the worked example was made with this secret, so changing the secret, or a
// field set in Peer(), breaks that test.
const std::string kSecret = "shared by the peers";
// 2026-12-19 00:00:00 UTC.
constexpr int64_t kNowMs = 1797638400000;

protocol::PeerServerInfo Peer(int64_t timeMs = kNowMs) {
    protocol::PeerServerInfo info;
    info.kind = 4;
    info.server_id[0] = 0xAB;
    info.server_id[15] = 0x01;
    info.server_name = "仓库服务器";
    info.ip = "10.0.0.9";
    info.port = 9000;
    info.version = "2.1";
    info.time_ms = timeMs;
    return info;
}

protocol::PeerServerInfo Signed(protocol::PeerServerInfo info,
                                const std::string& secret = kSecret) {
    info.proof = PeerRegistrationProof(info, secret);
    return info;
}

// Bytes as pairs of lower-case digits with a space between them. The loop variable is unsigned
// because a plain char may be negative from 0x80 up, and the shift would then index before the
// table.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The example of docs/protocol.md, byte for byte: a peer implementer checks
// their code against it.
TEST(PeerProof, WorkedExampleOfTheProtocolDocument) {
    const protocol::PeerServerInfo info = Peer();
    EXPECT_EQ(Hex(PeerRegistrationSignedBytes(info)),
              "04 ab 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 0f 00 00 00 e4 bb 93 e5 ba 93 "
              "e6 9c 8d e5 8a a1 e5 99 a8 08 00 00 00 31 30 2e 30 2e 30 2e 39 28 23 03 00 00 00 "
              "32 2e 31 00 28 99 8b a2 01 00 00");
    EXPECT_EQ(PeerRegistrationProof(info, kSecret), "4v5qU9r6BoV3RajsWyJ1ebSJI10=");
    // The body sent is the signed bytes and the proof as a text.
    const std::string body = protocol::wire::Encode(Signed(info));
    EXPECT_EQ(body.substr(0, 65), PeerRegistrationSignedBytes(info));
    EXPECT_EQ(Hex(body.substr(65, 4)), "1c 00 00 00");
    protocol::PeerServerInfo read;
    ASSERT_TRUE(DecodePeerRegistration(body, read));
    EXPECT_EQ(read, Signed(info));
    EXPECT_FALSE(DecodePeerRegistration(body.substr(0, body.size() - 1), read));
}

TEST(PeerProof, StandsOnlyWithTheSecretValidTextsAndATimeNearTheServersClock) {
    auto withName = [](std::string name) {
        protocol::PeerServerInfo info = Peer();
        info.server_name = std::move(name);
        return info;
    };
    protocol::PeerServerInfo badIp = Peer();
    badIp.ip = "10.0.0.\xC0\xB9";  // an overlong '9'
    protocol::PeerServerInfo tampered = Signed(Peer());
    tampered.time_ms += 1;  // the time is signed with the rest
    constexpr int64_t kWindow = protocol::kPeerTimeWindowMs;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

    struct Case {
        const char* what;
        protocol::PeerServerInfo info;
        std::string secret;
        protocol::PeerCheck expected;
    };
    const Case cases[] = {
        {"fresh", Signed(Peer()), kSecret, protocol::PeerCheck::Accepted},
        {"a window old", Signed(Peer(kNowMs - kWindow)), kSecret, protocol::PeerCheck::Accepted},
        {"a window ahead", Signed(Peer(kNowMs + kWindow)), kSecret, protocol::PeerCheck::Accepted},
        {"a millisecond too old", Signed(Peer(kNowMs - kWindow - 1)), kSecret,
         protocol::PeerCheck::TimeOutOfWindow},
        {"a millisecond too far ahead", Signed(Peer(kNowMs + kWindow + 1)), kSecret,
         protocol::PeerCheck::TimeOutOfWindow},
        {"no time", Signed(Peer(0)), kSecret, protocol::PeerCheck::TimeOutOfWindow},
        {"the earliest time", Signed(Peer(kMin)), kSecret, protocol::PeerCheck::TimeOutOfWindow},
        {"the latest time", Signed(Peer(kMax)), kSecret, protocol::PeerCheck::TimeOutOfWindow},
        {"time changed after signing", tampered, kSecret, protocol::PeerCheck::BadProof},
        {"no proof", Peer(), kSecret, protocol::PeerCheck::BadProof},
        {"another secret", Signed(Peer(), "not the secret"), kSecret,
         protocol::PeerCheck::BadProof},
        {"no secret set", Signed(Peer(), ""), "", protocol::PeerCheck::NoSecret},
        {"name not UTF-8", Signed(withName("仓库\xFF")), kSecret, protocol::PeerCheck::InvalidText},
        {"name cut inside a character", Signed(withName("仓库\xE6\x9C")), kSecret,
         protocol::PeerCheck::InvalidText},
        {"ip overlong", Signed(badIp), kSecret, protocol::PeerCheck::InvalidText},
        {"name too long", Signed(withName(std::string(257, 'n'))), kSecret,
         protocol::PeerCheck::TextTooLong},
        {"name of 256 bytes", Signed(withName(std::string(256, 'n'))), kSecret,
         protocol::PeerCheck::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckPeerRegistration(c.info, c.secret, kNowMs), c.expected);
    }
}

TEST(RecentPeerProofs, AProofStandsOnceUntilItsTimeIsTooOldAnyway) {
    protocol::RecentPeerProofs proofs;
    const protocol::PeerServerInfo first = Signed(Peer());
    EXPECT_EQ(proofs.Admit(first, kSecret, kNowMs), protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.Admit(first, kSecret, kNowMs + 1), protocol::PeerCheck::Replayed);
    // The same peer a millisecond later signs anew: that stands.
    const protocol::PeerServerInfo again = Signed(Peer(kNowMs + 1));
    EXPECT_EQ(proofs.Admit(again, kSecret, kNowMs + 2), protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.size(), 2u);
    // To the last millisecond of the window the copy is still refused ...
    EXPECT_EQ(proofs.Admit(first, kSecret, kNowMs + protocol::kPeerTimeWindowMs),
              protocol::PeerCheck::Replayed);
    // ... and after it, its time refuses it, and it is forgotten.
    EXPECT_EQ(proofs.Admit(first, kSecret, kNowMs + protocol::kPeerTimeWindowMs + 1),
              protocol::PeerCheck::TimeOutOfWindow);
    EXPECT_EQ(proofs.Admit(Signed(Peer(kNowMs + protocol::kPeerTimeWindowMs + 1)), kSecret,
                           kNowMs + protocol::kPeerTimeWindowMs + 1),
              protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.size(), 2u);  // `again`, still within the window, and the last
    // A refused registration is not remembered: signed right, it stands.
    const protocol::PeerServerInfo unsigned_ = Peer(kNowMs + 2 * protocol::kPeerTimeWindowMs);
    EXPECT_EQ(proofs.Admit(unsigned_, kSecret, kNowMs + 2 * protocol::kPeerTimeWindowMs),
              protocol::PeerCheck::BadProof);
    EXPECT_EQ(proofs.Admit(Signed(unsigned_), kSecret, kNowMs + 2 * protocol::kPeerTimeWindowMs),
              protocol::PeerCheck::Accepted);
}

TEST(RecentPeerProofs, FullItRefusesUntilTheOldestFallOutOfTheWindow) {
    protocol::RecentPeerProofs proofs(2);
    EXPECT_EQ(proofs.Admit(Signed(Peer(kNowMs)), kSecret, kNowMs), protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.Admit(Signed(Peer(kNowMs + 10)), kSecret, kNowMs + 10),
              protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.Admit(Signed(Peer(kNowMs + 20)), kSecret, kNowMs + 20),
              protocol::PeerCheck::TooManyRecent);
    const int64_t later = kNowMs + protocol::kPeerTimeWindowMs + 1;
    EXPECT_EQ(proofs.Admit(Signed(Peer(later)), kSecret, later), protocol::PeerCheck::Accepted);
    EXPECT_EQ(proofs.size(), 2u);
}

}  // namespace
