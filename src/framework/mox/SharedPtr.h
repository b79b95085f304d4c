#pragma once
// The framework's name for a shared reference.

#include <memory>

namespace mox {

template <class T>
using SharedPtr = std::shared_ptr<T>;

}  // namespace mox
