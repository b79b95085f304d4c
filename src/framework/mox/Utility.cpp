#include "mox/Utility.h"

#include "mox/Log.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string CMOXUtility::GetExecutablePath() {
    // The executable does not change while the process runs; asking the
    // kernel once spares a readlink on every version check.
    static const std::string path = [] {
        // With the error_code overload a failed read gives an empty path instead of an exception,
        // and that empty result is cached as well.
        std::error_code ec;
        auto link = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : link.string();
    }();
    return path;
}

std::string CMOXUtility::GetHMACSHA1(const std::string& key, const std::string& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    // Base64 turns every started group of 3 bytes into 4 characters: 20 digest bytes need 28.
    // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
    std::string out(4 * ((length + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                            static_cast<int>(length));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

uint32_t mox::currentThreadId() {
    thread_local const uint32_t id = static_cast<uint32_t>(::gettid());
    return id;
}

void mox::threadContractViolated(const char* what, uint32_t expected, uint32_t actual) {
    std::fprintf(stderr, "thread contract broken: %s called on thread %u, belongs to thread %u\n",
                 what, actual, expected);
    mox::Log::error("thread contract broken: %s called on thread %u, belongs to thread %u", what,
                    actual, expected);
    // abort() runs no destructors or exit handlers, so the log is flushed by hand first.
    mox::Log::flush();
    std::abort();
}
