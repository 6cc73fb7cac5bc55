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

CBlockPool::CBlockPool(std::size_t blockSize, std::size_t largestSlabBlocks)
    : m_blockSize(sq::PoolBlockSize(blockSize < sizeof(FreeBlock) ? sizeof(FreeBlock) : blockSize)),
      m_largestSlabBlocks(largestSlabBlocks ? largestSlabBlocks : 1)
{
}

CBlockPool::~CBlockPool()
{
    while (m_slabs) {
        Slab* older = m_slabs->older;
        std::free(m_slabs);
        m_slabs = older;
    }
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
    if (m_blockSize > (static_cast<std::size_t>(-1) - kSlabHeaderBytes) / blocks) throw std::bad_alloc();
    void* memory = std::malloc(kSlabHeaderBytes + blocks * m_blockSize);
    if (!memory) throw std::bad_alloc();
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
        Unlock();
        return block;
    }
    if (!m_left) {
        try {
            AddSlab();
        } catch (...) {
            Unlock();
            throw;
        }
    }
    void* block = m_next;
    m_next += m_blockSize;
    --m_left;
    Unlock();
    return block;
}

void CBlockPool::Free(void* block) noexcept
{
    if (!block) return;
    auto* freed = static_cast<FreeBlock*>(block);
    Lock();
    freed->next = m_free;
    m_free = freed;
    Unlock();
}
