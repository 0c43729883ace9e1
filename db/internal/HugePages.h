// HugePages: memory for the client cursor's large tables, aligned to and sized in the 2 MiB of a
// huge page and offered to the kernel for huge pages, so that filling a million rows takes a few
// dozen page faults instead of many thousands. Blocks are freed with std::free.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Allocates at least `bytes` bytes (rounded up to whole huge pages); throws std::bad_alloc.
void* AllocateHugePages(std::size_t bytes);

// Allocator for a table that may grow large: from one huge page up it takes huge pages, below
// that the ordinary heap (a small table would otherwise hold a whole huge page).
template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kHugePageBytes) return static_cast<T*>(AllocateHugePages(bytes));
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};
