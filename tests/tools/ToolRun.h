#pragma once
// Running the built programs of this tree as a shell runs them, for the tests
// of korvane-dbtool and of the documented examples.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tooltest {

struct ToolRun {
    int status;          // the exit status; -1 when it did not exit
    std::string output;  // standard output and error
};

// environment: assignments put before the command ("KORVANE_PASSWORD=x").
// A session of its own has no terminal to ask a password at.
inline ToolRun run(const std::string& command, const std::string& environment = {}) {
    const std::string line = environment + " setsid -w " + command + " 2>&1 </dev/null";
    ToolRun result{-1, {}};
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return result;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) result.output.append(buf, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string dbtoolBinary() {
    return std::string(KORVANE_BINARY_DIR) + "/src/tools/dbtool/korvane-dbtool";
}

inline ToolRun dbtool(const std::string& arguments, const std::string& environment = {}) {
    return run(dbtoolBinary() + " " + arguments, environment);
}

}  // namespace tooltest
