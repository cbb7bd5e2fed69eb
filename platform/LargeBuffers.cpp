#include "platform/LargeBuffers.h"

#include <malloc.h>

namespace korvel {

bool returnLargeBuffersWhenFreed()
{
    // A fixed threshold also stops glibc from moving it.
    constexpr int threshold = 16 * 1024 * 1024;
    return mallopt(M_MMAP_THRESHOLD, threshold) == 1;
}

} // namespace korvel
