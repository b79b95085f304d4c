#pragma once
// Paths of the running program and the HMAC utility.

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
