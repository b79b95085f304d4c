#pragma once
// The locks that keep the few things that must not interleave apart while
// commands of different connections run side by side. Each is held only for
// what it names; no code holds two of them, and none is held across a wait
// for the network.
//
// Thread contract: one instance for the whole server, shared by every
// service lane; the host owns it.

#include "mox/ThreadAnnotations.h"

namespace core {

struct SerialLocks {
    // The send-number allocation of the import (33) and of reissues (27):
    // counting the day's numbers and storing the rows that take the next
    // ones, so that no number is ever given twice.
    mox::Mutex sendNumbers;
    // The daily stock snapshot: taken at most once at a time.
    mox::Mutex snapshot;
};

}  // namespace core
