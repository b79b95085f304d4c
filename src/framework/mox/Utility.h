#pragma once
// Paths of the running program and the HMAC utility.

#include <cstdint>
#include <string>

class CMOXUtility {
public:
    // Full path of the running executable (from /proc/self/exe).
    static std::string GetExecutablePath();
    // Base64 of the HMAC-SHA1 digest of message under key.
    static std::string GetHMACSHA1(const std::string& key, const std::string& message);
};

namespace mox {
// Kernel id of the calling thread; never 0, so 0 can mean "no thread".
// Cached per thread, so it costs no system call after the first.
uint32_t currentThreadId();

// Thread contracts hold in every build, not only with assertions on: a call
// on the wrong thread touches state that no lock protects, so it stops the
// process at once with a message that names the call, instead of corrupting
// that state quietly.
[[noreturn]] void threadContractViolated(const char* what, uint32_t expected, uint32_t actual);

// Stops the process unless the calling thread is expected; 0 (a thread not
// bound yet) accepts every thread.
inline void checkThread(uint32_t expected, const char* what) {
    if (expected == 0)
        return;
    const uint32_t actual = currentThreadId();
    if (actual != expected) [[unlikely]]
        threadContractViolated(what, expected, actual);
}
}  // namespace mox
