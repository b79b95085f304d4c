#include "mox/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace mox {
namespace {

std::string readHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string text = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The holder writes its pid right after it took the lock; a take that comes
// in between waits a moment for it rather than name nobody.
std::string waitForHolder(int fd) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string pid = readHolder(fd);
    while (pid.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid = readHolder(fd);
    }
    return pid;
}

}  // namespace

DirectoryLock::Result DirectoryLock::take(const std::string& directory) {
    Result result;
    result.path = directory + "/" + kFileName;
    const int fd = ::open(result.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.outcome = Outcome::CannotOpen;
        result.errorNumber = errno;
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.errorNumber = errno;
        if (result.errorNumber == EWOULDBLOCK) {
            result.outcome = Outcome::Held;
            result.holder = waitForHolder(fd);
        } else {
            result.outcome = Outcome::CannotLock;
        }
        ::close(fd);
        return result;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the pid the lock holds all the same; a refused take then names
    // no process.
    [[maybe_unused]] const bool written =
        ::ftruncate(fd, 0) == 0 &&
        ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    fd_ = fd;
    return result;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace mox
