#include "mox/ErrorString.h"

#include <cstring>

namespace mox {

std::string getErrorString(int code) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    return ::strerror_r(code, buf, sizeof buf);
}

}  // namespace mox
