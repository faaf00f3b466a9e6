#include "platform/util/Memory.h"

#include <malloc.h>

namespace memory {

void keepFreedMemory() {
    // Up to this much freed at the top of the heap stays there.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Blocks below the largest threshold the C library takes come from the
    // heap too, so that what they free is kept with the rest (a list's row
    // storage of a few megabytes would otherwise be mapped and unmapped).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

}  // namespace memory
