#include "host/LargeAllocations.h"

#include <malloc.h>

#include "mox/Log.h"

namespace host {

void ReturnLargeAllocations() {
    // Setting it also stops the library from moving it (and the trim
    // threshold) on its own.
    if (::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedAllocationBytes)) != 1)
        mox::Log::warning("large blocks of memory may stay with the process after use");
}

}  // namespace host
