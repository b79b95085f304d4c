/*
 * Guards a work directory with an exclusive, non-blocking flock on a file in it. The winner writes
 * its pid into the file and keeps the descriptor open; a loser reads that pid for its error
 * message and closes its own descriptor.
 */
#include "host/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "mox/Exception.h"

namespace {

std::string readHolder(int fd) {
    char buf[32] = {};
    // Reading at offset 0 leaves the file position alone, so waitForHolder can repeat the call and
    // see the pid once it is written.
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    std::string text = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The holder writes its pid right after it took the lock; a start that
// comes in between waits a moment for it rather than say nothing.
std::string waitForHolder(int fd) {
    // The steady clock keeps the one-second wait independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string pid = readHolder(fd);
    while (pid.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid = readHolder(fd);
    }
    return pid;
}

}  // namespace

bool InstanceLock::Take(const std::string& workDirectory, std::string& error) {
    // A failure here is not reported by itself: open() below then fails and supplies the message.
    std::error_code ignored;
    std::filesystem::create_directories(workDirectory, ignored);
    const std::string path = workDirectory + "/" + kFileName;
    // No O_TRUNC, since that would wipe the holder's pid before the lock is tried. O_CLOEXEC keeps
    // an exec'd program from inheriting the descriptor, and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open the lock file " + path + ": " + mox::getErrorString(errno) +
                "; the server does not start";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because later calls may overwrite errno.
        const int lockError = errno;
        if (lockError == EWOULDBLOCK) {
            const std::string pid = waitForHolder(fd);
            error = "another server (pid " + (pid.empty() ? std::string("unknown") : pid) +
                    ") is running in the work directory " + workDirectory +
                    " and holds its lock file " + path + "; this one does not start";
        } else {
            error = "cannot lock " + path + ": " + mox::getErrorString(lockError) +
                    "; the server does not start";
        }
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the pid the lock holds all the same; a refused second start
    // then names no process.
    [[maybe_unused]] const bool written =
        ::ftruncate(fd, 0) == 0 &&
        ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    // Stored only after success, so the destructor closes nothing but a descriptor that holds the
    // lock.
    fd_ = fd;
    return true;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
