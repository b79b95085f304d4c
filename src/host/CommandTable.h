#pragma once
// The command table: every command id of the protocol with its log text,
// its message types, its handler and the error text the handler starts with.
// The dispatcher runs a request by looking its id up here. Only the host
// links it: it names the handlers of every subsystem.
//
// Immutable; safe to read from any thread.

#include <span>

#include "core/CommandBinding.h"

namespace host {

// Sorted by id.
std::span<const core::CommandRow> CommandTable();

}  // namespace host
