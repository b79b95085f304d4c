#pragma once
// Large blocks of the heap go back to the system when they are freed.
//
// By default the C library raises its threshold for mapping a block each
// time a mapped block is freed, so that the next block of that size comes
// from the freeing thread's arena and stays with it: every lane that has
// checked a password (a scrypt work area of 16 MiB) or built a reply of a
// few MiB would keep that much for the life of the process, outside the
// buffer budget. A fixed threshold keeps such blocks mapped and gives them
// back at once.

#include <cstddef>

namespace host {

// Blocks of this size and more are mapped on their own.
constexpr std::size_t kMappedAllocationBytes = 1024 * 1024;

// Once at start, before the threads that allocate them run.
void ReturnLargeAllocations();

}  // namespace host
