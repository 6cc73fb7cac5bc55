/*
 * Builds and copies list items, keeping the bytes inside the record or in a malloc block, and
 * routes new and delete through a per-class pool. The on-heap flag decides which union member is
 * live, so copying and freeing both depend on it.
 */
#include "core/chunks/midi_item.h"

#include "core/chunks/block_pool.h"
#include "core/services/errors.h"

#include <cstdlib>
#include <cstring>

CMidiItem::CMidiItem(uint32_t tick, uint32_t length, const uint8_t* data, uint32_t endTime, int skipMark)
    : m_tick(tick), m_length(data ? length : 0), m_endTime(endTime), m_skipMark(static_cast<int16_t>(skipMark)),
      m_inline{}
{
    // 8 bytes still fit inline; 9 go to the heap. Null data has already forced the length to 0.
    if (m_length > kInlineBytes) {
        m_heap = static_cast<uint8_t*>(std::malloc(m_length));
        if (!m_heap) throw sq::kErrNoMemory;
        m_onHeap = true;
        std::memcpy(m_heap, data, m_length);
    } else if (m_length) {
        std::memcpy(m_inline, data, m_length);
    }
}

CMidiItem::CMidiItem(const CMidiItem& other)
    : CMidiItem(other.m_tick, other.m_length, other.GetData(), other.m_endTime, other.m_skipMark)
{
    // The delegated constructor has no flag parameter.
    m_flag = other.m_flag;
}

CMidiItem::~CMidiItem()
{
    if (m_onHeap) std::free(m_heap);
}

static_assert(alignof(CMidiItem) <= alignof(void*), "pooled blocks are aligned for a pointer only");
static_assert(sizeof(CMidiItem) <= 24, "a conversion holds one item record per event");

void* CMidiItem::operator new(std::size_t size)
{
    return sq::PooledNew<CMidiItem>(size);
}

void CMidiItem::operator delete(void* block, std::size_t size) noexcept
{
    sq::PooledDelete<CMidiItem>(block, size);
}
