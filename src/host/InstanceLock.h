#pragma once
// One server per work directory. A second server started on the same
// directory would not get the port, yet stay up and write into the first
// one's log; the lock file "korvane.lock" in the work directory, held with
// flock() for the life of the process, turns it away at once. The kernel
// drops the lock when the holder dies, however it dies; the file keeps the
// holder's pid so that the refusal can name it.
//
// Thread contract: taken on the main thread before the log is opened.

#include <string>

class InstanceLock {
public:
    // Takes the lock of workDirectory (made when missing). False with error
    // set when another process holds it or the file cannot be had.
    bool Take(const std::string& workDirectory, std::string& error);
    ~InstanceLock();

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    static constexpr const char* kFileName = "korvane.lock";

private:
    int fd_ = -1;
};
