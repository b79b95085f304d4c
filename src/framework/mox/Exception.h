#pragma once
// The framework exception: where it was raised, a code (always -1 here) and
// the message text, which is the only part the server reads.

#include <source_location>
#include <stdexcept>
#include <string>

#include "mox/ErrorString.h"

namespace mox {

// Where an exception was raised. The clang of the thread-safety build (14)
// has no std::source_location; its builtins give the same facts.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) {
        return {file, line, function};
    }
    const char* file_name() const { return file_; }
    unsigned line() const { return line_; }
    const char* function_name() const { return function_; }

    const char* file_ = "";
    unsigned line_ = 0;
    const char* function_ = "";
};
#endif

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, int code = -1,
                       SourceLocation where = SourceLocation::current())
        : std::runtime_error(message), code_(code), where_(where) {}

    const std::string message() const { return what(); }
    int code() const { return code_; }
    const SourceLocation& where() const { return where_; }

private:
    int code_;
    SourceLocation where_;
};

}  // namespace mox
