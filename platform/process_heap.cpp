#include "platform/process_heap.h"

#include <cstdint>
#include <cstdlib>

// (The C library's name is known once one of its headers is in.)
#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void PrepareWindowedHeap()
{
#if defined(__linux__) && defined(__GLIBC__)
    constexpr int kReserve = 32 << 20;
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    constexpr int kDefaultTopPad = 128 << 10;
    mallopt(M_MMAP_THRESHOLD, kReserve);
    mallopt(M_TRIM_THRESHOLD, 2 * kReserve);
    // One block larger than the heap's free top makes it grow, by the
    // block and the pad; freed, the block leaves the whole reserve free
    // (the trim threshold keeps it). Later growth uses the usual pad.
    mallopt(M_TOP_PAD, kReserve);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile grow = std::malloc(std::size_t(1) << 20);
    std::free(grow);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (before == std::uintptr_t(-1) || after == std::uintptr_t(-1)) return;
    // Only the new, untouched part, in whole large pages. A system without
    // large pages refuses the advice, which changes nothing.
    const std::uintptr_t low = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t high = after & ~(kLargePage - 1);
    if (high > low) madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
#endif
}

} // namespace platform
