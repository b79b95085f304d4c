/*
 * Checks scrypt password hashes kept as text: the scheme, three cost numbers, the salt and the
 * hash, separated by dollar signs. The text carries its own cost and salt, so verifying needs
 * nothing but the password and that text. The tests make hashes at a small and at the default
 * cost, then try wrong passwords and damaged texts against them.
 */
#include <gtest/gtest.h>

#include <string>

#include "mox/PasswordHash.h"

namespace {

// The smallest cost keeps the tests quick; the format is the same.
const mox::ScryptCost kCheap{1ULL << 4, 8, 1};

TEST(PasswordHash, VerifiesItsOwnHashOnly) {
    const std::string hash = mox::HashPassword("pa'ss 密码", kCheap);
    EXPECT_TRUE(hash.starts_with("scrypt$16$8$1$")) << hash;
    EXPECT_EQ(hash.find("pa'ss"), std::string::npos);
    EXPECT_TRUE(mox::VerifyPassword("pa'ss 密码", hash));
    // The password is compared exactly: a trailing space or a change of case makes it another one.
    EXPECT_FALSE(mox::VerifyPassword("pa'ss 密码 ", hash));
    EXPECT_FALSE(mox::VerifyPassword("Pa'ss 密码", hash));
    EXPECT_FALSE(mox::VerifyPassword("", hash));
}

TEST(PasswordHash, SaltMakesEveryHashDifferent) {
    // Equal passwords give different texts, so a stored hash can be checked with VerifyPassword
    // only, not by hashing again and comparing.
    EXPECT_NE(mox::HashPassword("same", kCheap), mox::HashPassword("same", kCheap));
}

TEST(PasswordHash, DefaultCostRoundTrips) {
    const std::string hash = mox::HashPassword("secret");
    EXPECT_TRUE(hash.starts_with("scrypt$16384$8$1$")) << hash;
    EXPECT_TRUE(mox::VerifyPassword("secret", hash));
}

TEST(PasswordHash, MalformedOrCostlyTextNeverVerifies) {
    const std::string good = mox::HashPassword("x", kCheap);
    const std::string tail = good.substr(good.find('$', 14));  // "$salt$hash"
    struct Case {
        const char* what;
        std::string encoded;
    };
    // The text "x" is the password itself, so a fallback to plain comparison would show up here.
    const Case cases[] = {
        {"empty", ""},
        {"clear text", "x"},
        {"other scheme", "pbkdf2$16$8$1" + tail},
        {"missing field", "scrypt$16$8" + tail},
        {"extra field", good + "$00"},
        {"N not a power of two", "scrypt$15$8$1" + tail},
        {"N of one", "scrypt$1$8$1" + tail},
        {"N beyond the memory cap", "scrypt$1048576$8$1" + tail},
        {"r zero", "scrypt$16$0$1" + tail},
        {"p huge", "scrypt$16$8$99999999" + tail},
        {"sign in a number", "scrypt$+16$8$1" + tail},
        {"number overflows", "scrypt$99999999999999999999999$8$1" + tail},
        {"odd hex", good.substr(0, good.size() - 1)},
        {"not hex", good.substr(0, good.size() - 2) + "zz"},
        {"short hash", good.substr(0, good.rfind('$')) + "$00ff"},
        {"empty salt", "scrypt$16$8$1$" + good.substr(good.rfind('$'))},
    };
    for (const Case& c : cases) EXPECT_FALSE(mox::VerifyPassword("x", c.encoded)) << c.what;
    // Same password, undamaged text: a verifier that refuses everything would fail here.
    EXPECT_TRUE(mox::VerifyPassword("x", good));
}

}  // namespace
