#pragma once
// Paths of the running program and the HMAC utility.

#include <cstdint>
#include <string>

class CMOXUtility {
public:
    // Full path of the running executable (from /proc/self/exe).
    static std::string GetExecutablePath();
    // The framework's work directory, no trailing "/": the directory named by
    // the environment variable KORVANE_WORKDIR when set and non-empty,
    // otherwise the executable's directory. Logs and the data-link file live here.
    static std::string GetWorkPath();
    // Base64 of the HMAC-SHA1 digest of message under key.
    static std::string GetHMACSHA1(const std::string& key, const std::string& message);
};

namespace mox {
// Kernel id of the calling thread; never 0, so 0 can mean "no thread".
uint32_t currentThreadId();
}  // namespace mox
