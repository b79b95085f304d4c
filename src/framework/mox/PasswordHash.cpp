/*
 * Turns a password into a salted scrypt text and checks a password against such a text.
 * HashPassword draws a salt, derives the hash and encodes both with the cost; VerifyPassword
 * splits and parses that text, derives again with the stored salt and cost, and compares. Both
 * must pass CostAllowed before Derive, which does arithmetic on the cost and spends the memory it
 * asks for.
 */
#include "mox/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <optional>
#include <vector>

#include "mox/Exception.h"

namespace mox {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Stored costs above this would let a row of the user table stall the
// service thread or exhaust memory: 128 * r * N bytes, at most 64 MiB.
constexpr unsigned long long kMaxMemory = 64ULL << 20;

std::string ToHex(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xf];
    }
    return out;
}

std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
        // from_chars stops without an error at the first character that is no digit: "1g" yields 1
        // with end one short, and the second test rejects it.
        if (ec != std::errc() || end != text.data() + 2 * i + 2)
            return std::nullopt;
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

std::optional<unsigned long long> FromDecimal(std::string_view text) {
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Strict on purpose: a sign, a leading space, trailing characters as in "8x" or a value beyond
    // 64 bits all give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool CostAllowed(const ScryptCost& cost) {
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 16384 & 16383
    // is 0, while 12 & 11 is 8.
    const bool powerOfTwo = cost.n > 1 && (cost.n & (cost.n - 1)) == 0;
    // The order counts: r is known to be 1 to 64 before it divides, so the divisor is neither zero
    // nor wrapped. Dividing also avoids the overflow that 128 * r * n could have. With r = 8 the
    // divisor is 1024 and n may reach 65536.
    return powerOfTwo && cost.r >= 1 && cost.p >= 1 && cost.r <= 64 && cost.p <= 16 &&
           cost.n <= kMaxMemory / (128 * cost.r);
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt,
            const ScryptCost& cost, std::vector<unsigned char>& out) {
    // OpenSSL's own limit counts the p lanes too; give it room above ours.
    const uint64_t maxMem = 2 * kMaxMemory + 128 * cost.r * cost.p;
    // The size of out sets how many bytes are derived, so callers size it beforehand.
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), cost.n,
                          cost.r, cost.p, maxMem, out.data(), out.size()) == 1;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('$', start);
        // For the last field end is npos, and substr cuts the oversized count to what remains.
        // Adjacent separators give empty fields, which the parsers later refuse.
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

}  // namespace

std::string HashPassword(std::string_view password, const ScryptCost& cost) {
    if (!CostAllowed(cost))
        throw Exception("scrypt cost out of range");
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw Exception("no random bytes for a password salt");
    std::vector<unsigned char> hash(kHashBytes);
    if (!Derive(password, salt, cost, hash))
        throw Exception("scrypt failed");
    // With the default cost this reads scrypt$16384$8$1$, then 32 hex digits of salt and 64 of
    // hash.
    return "scrypt$" + std::to_string(cost.n) + "$" + std::to_string(cost.r) + "$" +
           std::to_string(cost.p) + "$" + ToHex(salt) + "$" + ToHex(hash);
}

bool VerifyPassword(std::string_view password, std::string_view encoded) {
    const auto fields = SplitFields(encoded);
    if (fields.size() != 6 || fields[0] != "scrypt")
        return false;
    const auto n = FromDecimal(fields[1]);
    const auto r = FromDecimal(fields[2]);
    const auto p = FromDecimal(fields[3]);
    const auto salt = FromHex(fields[4]);
    const auto expected = FromHex(fields[5]);
    // The hash length comes from the stored text. A very short one would match by chance, a single
    // byte for one password in 256.
    if (!n || !r || !p || !salt || !expected || expected->size() < 16 || expected->size() > 64)
        return false;
    const ScryptCost cost{*n, *r, *p};
    if (!CostAllowed(cost))
        return false;
    std::vector<unsigned char> actual(expected->size());
    if (!Derive(password, *salt, cost, actual))
        return false;
    return CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace mox
