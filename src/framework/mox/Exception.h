#pragma once
// The framework exception: where it was raised, a code (always -1 here) and
// the message text, which is the only part the server reads.

#include <source_location>
#include <stdexcept>
#include <string>

#include "mox/ErrorString.h"

namespace mox {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, int code = -1,
                       std::source_location where = std::source_location::current())
        : std::runtime_error(message), code_(code), where_(where) {}

    const std::string message() const { return what(); }
    int code() const { return code_; }
    const std::source_location& where() const { return where_; }

private:
    int code_;
    std::source_location where_;
};

}  // namespace mox
