#pragma once
// One server per work directory. A second server started on the same
// directory would not get the port, yet stay up and write into the first
// one's log; the work directory's lock file (mox::DirectoryLock), held for
// the life of the process, turns it away at once with a text that names the
// running one.
//
// Thread contract: taken on the main thread before the log is opened.

#include <string>

#include "mox/DirectoryLock.h"

namespace host {

class InstanceLock {
public:
    // Takes the lock of workDirectory (made when missing). False with error
    // set when another process holds it or the file cannot be had.
    bool Take(const std::string& workDirectory, std::string& error);

private:
    mox::DirectoryLock lock_;
};

}  // namespace host
