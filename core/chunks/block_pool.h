#pragma once
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

// Fixed-size blocks for the records a song holds one of per event (the
// events, their list nodes, the flattened items). A song of 100,000 notes
// makes and frees several hundred thousand of them in one conversion; from
// a pool each costs a few instructions instead of a trip through malloc,
// and a block carries no allocator header.
//
// Blocks come from slabs (each twice the size of the one before, up to the
// pool's largest) and go back to one free list that the next Allocate takes
// from first. A pool keeps its slabs while any block is out, and a small one
// (64 KiB of slabs at most, by default) keeps them for good. A larger one
// gives them back to the heap as its last block comes back: a save frees
// its flattened items (from a few thousand to hundreds of thousands) before
// a converter library, which has its own pools, builds its copy of the
// song, and slabs held for dead items would add to the conversion's peak.
// One spin lock guards a pool, so a block may be made on one thread and
// freed on another (a conversion under the busy dialog runs on a worker
// thread; the document frees its events on the main thread).
class CBlockPool {
public:
    // `blockSize` is rounded up to a multiple of a pointer's size.
    // Slabs of more than `keptBytes` in all go back to the heap when the
    // pool's last block does.
    explicit CBlockPool(std::size_t blockSize, std::size_t largestSlabBlocks = 4096,
                        std::size_t keptBytes = std::size_t{64} << 10);
    // Frees the slabs, whether or not their blocks came back.
    ~CBlockPool();
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // A block of BlockSize() bytes, aligned for a pointer; throws
    // std::bad_alloc when no slab can be had.
    void* Allocate();
    // Returns a block of this pool; null is ignored.
    void Free(void* block) noexcept;

    std::size_t BlockSize() const { return m_blockSize; }
    // The bytes the pool's slabs hold now.
    std::size_t SlabBytes() noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab {
        Slab* older;
    };
    void Lock() noexcept;
    void Unlock() noexcept { m_lock.clear(std::memory_order_release); }
    // A fresh slab; called with the lock held.
    void AddSlab();
    // Frees every slab; the next slab is again the smallest. Called with the
    // lock held, or from the destructor.
    void ReleaseSlabs() noexcept;

    std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
    const std::size_t m_blockSize;
    const std::size_t m_largestSlabBlocks;
    const std::size_t m_keptBytes;
    FreeBlock* m_free = nullptr;
    Slab* m_slabs = nullptr;
    // The newest slab's blocks not yet handed out.
    unsigned char* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_slabBlocks = 0;
    // Blocks handed out and not back yet, and the bytes of all slabs.
    std::size_t m_live = 0;
    std::size_t m_slabBytes = 0;
};

// The address sanitizer can only see use after free and leaks of blocks
// that come from the plain heap: its builds make every pooled record with
// plain new and delete.
#if defined(__SANITIZE_ADDRESS__)
#define SQ_BLOCK_POOL_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_BLOCK_POOL_PLAIN_HEAP 1
#endif
#endif
#ifndef SQ_BLOCK_POOL_PLAIN_HEAP
#define SQ_BLOCK_POOL_PLAIN_HEAP 0
#endif

namespace sq {

inline constexpr bool kBlockPoolsUsed = !SQ_BLOCK_POOL_PLAIN_HEAP;

constexpr std::size_t PoolBlockSize(std::size_t size)
{
    return (size + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}

// This binary's pool of the records of type `Record`, made on first use and
// never destroyed, so that records freed while static objects are destroyed
// still have somewhere to go. Each kind of record has a pool of its own even
// when two kinds are the same size: a pool gives its slabs back only once
// all its blocks are back, and the events a song keeps must not hold the
// slabs of the items a conversion made and freed. Each converter library
// compiles its own (hidden) copy; records never cross a library's boundary,
// which passes plain C data.
template <class Record>
CBlockPool& SharedBlockPool()
{
    static CBlockPool* const pool = new CBlockPool(PoolBlockSize(sizeof(Record)));
    return *pool;
}

// The class-level operator new and delete of a pooled record. Another size
// (a derived class) goes to the plain heap, and so does everything in the
// sanitizer builds.
template <class Record>
void* PooledNew(std::size_t size)
{
    if (!kBlockPoolsUsed || size != sizeof(Record)) return ::operator new(size);
    return SharedBlockPool<Record>().Allocate();
}

template <class Record>
void PooledDelete(void* block, std::size_t size) noexcept
{
    if (!kBlockPoolsUsed || size != sizeof(Record)) {
        ::operator delete(block);
        return;
    }
    SharedBlockPool<Record>().Free(block);
}

// A standard allocator that takes single objects from the shared pool of
// their type (the nodes of a std::list) and arrays from the plain heap. All
// its instances are interchangeable, so lists that use it swap and splice
// as with the standard allocator.
template <class T>
class CPoolAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    CPoolAllocator() noexcept = default;
    template <class U>
    CPoolAllocator(const CPoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(void*), "pooled blocks are aligned for a pointer only");
        if (n == 1) return static_cast<T*>(PooledNew<T>(sizeof(T)));
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1) PooledDelete<T>(p, sizeof(T));
        else ::operator delete(p);
    }

    template <class U>
    bool operator==(const CPoolAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace sq
