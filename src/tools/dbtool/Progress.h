#pragma once
// The progress of a copy: on a terminal a bar per table that redraws itself;
// elsewhere (a log, a pipe) only the line each table ends with.

#include <chrono>
#include <ostream>
#include <string>

namespace dbtool {

class Progress {
public:
    Progress(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void start(const std::string& table, long long total);
    void advance(long long rows);
    // The table's closing line.
    void finish(const std::string& line);

private:
    void draw();

    std::ostream& out_;
    const bool terminal_;
    std::string table_;
    long long total_ = 0;
    long long done_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace dbtool
