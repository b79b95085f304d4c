#include "host/InstanceLock.h"

#include <filesystem>
#include <string>

#include "mox/Exception.h"

namespace host {

bool InstanceLock::Take(const std::string& workDirectory, std::string& error) {
    std::error_code ignored;
    std::filesystem::create_directories(workDirectory, ignored);
    const mox::DirectoryLock::Result taken = lock_.take(workDirectory);
    switch (taken.outcome) {
        case mox::DirectoryLock::Outcome::Taken:
            return true;
        case mox::DirectoryLock::Outcome::Held:
            error = "another server (pid " +
                    (taken.holder.empty() ? std::string("unknown") : taken.holder) +
                    ") is running in the work directory " + workDirectory +
                    " and holds its lock file " + taken.path + "; this one does not start";
            return false;
        case mox::DirectoryLock::Outcome::CannotOpen:
            error = "cannot open the lock file " + taken.path + ": " +
                    mox::getErrorString(taken.errorNumber) + "; the server does not start";
            return false;
        case mox::DirectoryLock::Outcome::CannotLock:
            break;
    }
    error = "cannot lock " + taken.path + ": " + mox::getErrorString(taken.errorNumber) +
            "; the server does not start";
    return false;
}

}  // namespace host
