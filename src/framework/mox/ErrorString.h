#pragma once
// The framework's text for a system error code. Apart from the exception
// class, so that code that only reports a failed system call does without
// <source_location>, which the clang of the fuzzing builds lacks.

#include <string>

namespace mox {

// Text of a system error code (errno-style), as the framework reports it.
std::string getErrorString(int code);

}  // namespace mox
