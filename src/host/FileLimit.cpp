#include "host/FileLimit.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "mox/Log.h"

namespace host {

namespace {

std::string LimitText(rlim_t value) {
    return value == RLIM_INFINITY ? std::string("unlimited")
                                  : std::to_string(static_cast<unsigned long long>(value));
}

}  // namespace

FileLimits RaiseOpenFileLimit() {
    FileLimits limits;
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0) {
        mox::Log::warning("open file limit unknown: %s", std::strerror(errno));
        return limits;
    }
    limits.softBefore = current.rlim_cur;
    limits.soft = current.rlim_cur;
    limits.hard = current.rlim_max;
    if (current.rlim_cur != current.rlim_max) {
        // Starting from a copy leaves the hard limit as it is; raising the soft limit up to it
        // needs no privilege.
        rlimit raised = current;
        raised.rlim_cur = current.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            mox::Log::warning("open file limit: soft %s could not be raised to hard %s: %s",
                              LimitText(current.rlim_cur).c_str(),
                              LimitText(current.rlim_max).c_str(), std::strerror(errno));
            // Here soft still holds the old value, which stays in force, and ok stays false.
            return limits;
        }
        limits.soft = raised.rlim_cur;
    }
    // Reached as well when both limits were already equal and nothing had to be changed.
    limits.ok = true;
    mox::Log::message("open file limit: soft %s (was %s), hard %s", LimitText(limits.soft).c_str(),
                      LimitText(limits.softBefore).c_str(), LimitText(limits.hard).c_str());
    return limits;
}

}  // namespace host
