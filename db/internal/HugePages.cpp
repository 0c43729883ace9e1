// Huge-page blocks: aligned allocation and the kernel's hint.
#include "db/internal/HugePages.h"

#include <sys/mman.h>

void* AllocateHugePages(std::size_t bytes) {
    const std::size_t pages = bytes == 0 ? 1 : (bytes + kHugePageBytes - 1) / kHugePageBytes;
    const std::size_t rounded = pages * kHugePageBytes;
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (!p) throw std::bad_alloc();
    (void)madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages it works alike
    return p;
}
