#pragma once
// The lock file of a work directory, held with flock() for the life of its
// holder. The kernel drops the lock when the holder dies, however it dies;
// the file keeps the holder's pid so that a refusal can name it. The server
// holds it while it runs; a tool that replaces the database holds it so that
// no server starts meanwhile. Each says its own refusal: this says only what
// happened.
//
// Thread contract: one owner; taken once.

#include <string>

namespace mox {

class DirectoryLock {
public:
    static constexpr const char* kFileName = "korvane.lock";

    enum class Outcome {
        Taken,
        // Another process holds it; holder is its pid, empty when it wrote none.
        Held,
        // The file cannot be opened, or locked for another reason than a
        // holder; errorNumber is the errno.
        CannotOpen,
        CannotLock,
    };
    struct Result {
        Outcome outcome = Outcome::Taken;
        std::string path;
        std::string holder;
        int errorNumber = 0;
    };

    // Takes kFileName in directory (the file is made when missing, the
    // directory is not) and writes this process's pid into it.
    Result take(const std::string& directory);
    ~DirectoryLock();

    DirectoryLock() = default;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace mox
