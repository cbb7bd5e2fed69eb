#pragma once

namespace korvel {

// Makes the C library hand every block of 16 MiB or more straight back to the system when
// it is freed. Left alone, glibc raises its mmap threshold to the size of the largest such
// block freed so far (up to 32 MiB), so after the first 3840 × 2160 picture (31.6 MiB) every
// later one comes from the heap and stays resident after it is freed: some 100 MB more for
// good after the second web page drawn. Call once at the start of the process; false where
// the allocator takes no such setting (a sanitizer's, for one).
bool returnLargeBuffersWhenFreed();

} // namespace korvel
