#pragma once
// Passwords for the command-line tools: from an environment variable (for
// scripts), else asked at the controlling terminal without echo. Never from
// the command line, where other users of the machine could read it.

#include <optional>
#include <string>

namespace mox {

// The value of environmentVariable when it is set; else prompt at /dev/tty
// and the line typed there. Nothing when neither is at hand.
std::optional<std::string> ReadPassword(const char* environmentVariable, const std::string& prompt);

// Whether ReadPassword would ask at the terminal (the variable is not set).
bool PasswordFromTerminal(const char* environmentVariable);

}  // namespace mox
