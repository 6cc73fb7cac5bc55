/*
 * Carves equal blocks out of malloc'd slabs. Allocate looks first at the free list, then at the
 * uncut rest of the newest slab, and only then adds a slab; Free pushes the block onto the list
 * and may drop all slabs at once. The list, the slab chain and the counters change only under the
 * lock, except in the destructor.
 */
#include "core/chunks/block_pool.h"

#include <cstdlib>
#include <thread>

namespace {

// The first slab of a pool; each next one doubles up to the pool's largest.
constexpr std::size_t kFirstSlabBlocks = 64;
// The slab header keeps the blocks after it aligned as malloc aligns.
constexpr std::size_t kSlabHeaderBytes = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t)
                                                                                     : sizeof(void*);

} // namespace

// A freed block stores the list link in its own bytes, so it must hold at least a FreeBlock. A
// largest slab of 0 becomes 1, which keeps the division in AddSlab off zero.
CBlockPool::CBlockPool(std::size_t blockSize, std::size_t largestSlabBlocks, std::size_t keptBytes)
    : m_blockSize(sq::PoolBlockSize(blockSize < sizeof(FreeBlock) ? sizeof(FreeBlock) : blockSize)),
      m_largestSlabBlocks(largestSlabBlocks ? largestSlabBlocks : 1), m_keptBytes(keptBytes)
{
}

CBlockPool::~CBlockPool()
{
    ReleaseSlabs();
}

void CBlockPool::ReleaseSlabs() noexcept
{
    while (m_slabs) {
        Slab* older = m_slabs->older;
        std::free(m_slabs);
        m_slabs = older;
    }
    // The free list and m_next point into the slabs just freed, so they must be reset with them.
    m_free = nullptr;
    m_next = nullptr;
    m_left = 0;
    m_slabBlocks = 0;
    m_slabBytes = 0;
}

void CBlockPool::Lock() noexcept
{
    // Held for a few instructions: a thread that finds it taken gives way
    // rather than sleep.
    while (m_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void CBlockPool::AddSlab()
{
    std::size_t blocks = m_slabBlocks ? m_slabBlocks * 2 : kFirstSlabBlocks;
    if (blocks > m_largestSlabBlocks) blocks = m_largestSlabBlocks;
    // Dividing tests the size without overflowing. The members change only once malloc has
    // succeeded.
    if (m_blockSize > (static_cast<std::size_t>(-1) - kSlabHeaderBytes) / blocks) throw std::bad_alloc();
    const std::size_t bytes = kSlabHeaderBytes + blocks * m_blockSize;
    void* memory = std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    m_slabBytes += bytes;
    Slab* slab = static_cast<Slab*>(memory);
    slab->older = m_slabs;
    m_slabs = slab;
    m_next = static_cast<unsigned char*>(memory) + kSlabHeaderBytes;
    m_left = blocks;
    m_slabBlocks = blocks;
}

void* CBlockPool::Allocate()
{
    Lock();
    if (FreeBlock* block = m_free) {
        m_free = block->next;
        ++m_live;
        Unlock();
        return block;
    }
    if (!m_left) {
        try {
            AddSlab();
        } catch (...) {
            // No guard object releases the lock, so it must be cleared before the exception
            // leaves.
            Unlock();
            throw;
        }
    }
    void* block = m_next;
    m_next += m_blockSize;
    --m_left;
    ++m_live;
    Unlock();
    return block;
}

std::size_t CBlockPool::SlabBytes() noexcept
{
    Lock();
    const std::size_t bytes = m_slabBytes;
    Unlock();
    return bytes;
}

void CBlockPool::Free(void* block) noexcept
{
    if (!block) return;
    auto* freed = static_cast<FreeBlock*>(block);
    Lock();
    freed->next = m_free;
    m_free = freed;
    // With 32-byte blocks and a 16-byte header, slabs of 64 to 1024 blocks total 63,568 bytes and
    // stay under the default 65,536; a sixth slab passes it.
    if (--m_live == 0 && m_slabBytes > m_keptBytes) ReleaseSlabs();
    Unlock();
}
