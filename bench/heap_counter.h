#pragma once
// Counts the bytes the program holds through operator new, and the most it
// held since the last ResetPeak: included by one benchmark program, it
// replaces the global operator new and delete of that program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace bench {

inline std::atomic<size_t> g_heapNow{0};
inline std::atomic<size_t> g_heapPeak{0};

__attribute__((noinline)) inline void* CountedAlloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    const size_t now = g_heapNow += malloc_usable_size(p);
    size_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

__attribute__((noinline)) inline void CountedFree(void* p)
{
    if (!p)
        return;
    g_heapNow -= malloc_usable_size(p);
    std::free(p);
}

// The heap held now becomes the peak; PeakSince gives what the peak rose by.
inline size_t ResetPeak()
{
    g_heapPeak = g_heapNow.load();
    return g_heapNow.load();
}

inline size_t PeakSince(size_t base)
{
    return g_heapPeak.load() - base;
}

} // namespace bench

void* operator new(size_t size)
{
    if (void* p = bench::CountedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    if (void* p = bench::CountedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return bench::CountedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return bench::CountedAlloc(size); }
void operator delete(void* p) noexcept { bench::CountedFree(p); }
void operator delete[](void* p) noexcept { bench::CountedFree(p); }
void operator delete(void* p, size_t) noexcept { bench::CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { bench::CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::CountedFree(p); }
