#pragma once
// The open-file limit of the process. Every client connection holds a
// descriptor, so the server raises its soft limit to the hard limit at start.

#include <sys/resource.h>

namespace host {

struct FileLimits {
    rlim_t softBefore = 0;
    rlim_t soft = 0;
    rlim_t hard = 0;
    bool ok = false;  // false: the limits could not be read or raised
};

// Raises the soft RLIMIT_NOFILE to the hard limit and logs both.
FileLimits RaiseOpenFileLimit();

}  // namespace host
