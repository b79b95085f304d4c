#pragma once
// The command table: every command id of the protocol with its log text,
// its message types, its handler and the error text the handler starts with.
// DispatchCommand runs a request by looking its id up here.
//
// Immutable; safe to read from any thread.

#include <cstdint>
#include <span>

#include "core/CommandBinding.h"

namespace core {

std::span<const CommandRow> CommandTable();
// nullptr for an id that is not a command.
const CommandRow* FindCommandRow(int32_t id);

}  // namespace core
