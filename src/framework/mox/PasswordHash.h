#pragma once
// Passwords at rest: a salted scrypt hash in a self-describing text,
//   scrypt$N$r$p$<salt, hex>$<hash, hex>
// so that stronger parameters can be chosen later while the hashes already
// stored keep verifying with their own.
//
// Any thread.

#include <string>
#include <string_view>

namespace mox {

struct ScryptCost {
    unsigned long long n = 1ULL << 14;  // CPU and memory cost, a power of two
    unsigned long long r = 8;           // block size
    unsigned long long p = 1;           // parallelism
};

// A fresh random salt each call. Throws mox::Exception when the system has
// no random bytes or the hash cannot be computed.
std::string HashPassword(std::string_view password, const ScryptCost& cost = {});

// True only when encoded is a well-formed hash of password. Malformed text,
// unknown schemes and costs beyond what a login may spend are false, never an
// exception. The comparison takes the same time wherever the bytes differ.
bool VerifyPassword(std::string_view password, std::string_view encoded);

// Whether a and b are the same bytes, in a time that depends on their
// lengths only.
bool EqualInConstantTime(std::string_view a, std::string_view b);

}  // namespace mox
