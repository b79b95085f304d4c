/*
 * Takes a password from an environment variable when it is set, even if empty, and otherwise
 * prompts on the controlling terminal, which works with standard input and output redirected.
 * PasswordFromTerminal makes the same test, so it tells beforehand which way ReadPassword goes.
 */
#include "mox/PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace mox {

bool PasswordFromTerminal(const char* environmentVariable) {
    return std::getenv(environmentVariable) == nullptr;
}

std::optional<std::string> ReadPassword(const char* environmentVariable,
                                        const std::string& prompt) {
    if (const char* fromEnv = std::getenv(environmentVariable))
        return std::string(fromEnv);
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    std::fprintf(tty, "%s", prompt.c_str());
    std::fflush(tty);
    termios saved{};
    const int fd = fileno(tty);
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        // Changed on a copy, so that saved can restore the terminal after the read.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string password;
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        password += static_cast<char>(c);
    if (isTerminal)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The Enter key was not echoed either, so the cursor still stands behind the prompt.
    std::fprintf(tty, "\n");
    std::fclose(tty);
    return password;
}

}  // namespace mox
