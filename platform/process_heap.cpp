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
    constexpr int kDefaultTopPad = 128 << 10;
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    // More than the free top a heap keeps after its trims (128 KiB), so the
    // probe below comes from the top and not from a freed block.
    constexpr std::size_t kProbe = 256 << 10;
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    static void* volatile filler = nullptr;
    if (filler) return;
    mallopt(M_MMAP_THRESHOLD, kReserve);
    mallopt(M_TRIM_THRESHOLD, 2 * kReserve);
    // The probe grows the heap by the reserve and shows where its free top
    // begins; freed, it leaves the whole reserve free (the trim threshold
    // keeps it). Later growth uses the usual pad.
    mallopt(M_TOP_PAD, kReserve);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile probe = std::malloc(kProbe);
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    const auto grown = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Another allocator (a sanitizer's, a preloaded one) leaves the break
    // where it was: nothing more to do.
    if (!probe || before == std::uintptr_t(-1) || grown <= before || start > grown) {
        mallopt(M_TOP_PAD, kDefaultTopPad);
        return;
    }
    // Splitting a block off the top writes the top's header just after the
    // block, and a small page written inside a large one keeps the large
    // one from being used. So a block that is never touched nor freed fills
    // the heap from the top's start to just below the first whole large page
    // past the probe (address space only), and the allocations that follow
    // begin there.
    const std::uintptr_t first = (start + kProbe + 2 * kChunkHeader + kLargePage - 1) & ~(kLargePage - 1);
    filler = std::malloc(first - start - 4 * kChunkHeader);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, kDefaultTopPad);
    if (!filler || end == std::uintptr_t(-1)) return;
    // The untouched rest of the reserve, in whole large pages. A system
    // without large pages refuses the advice, which changes nothing.
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace platform
