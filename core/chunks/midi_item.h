#pragma once
#include <cstddef>
#include <cstdint>

#include "core/chunks/link_list.h"

// One item of the flattened, time-ordered list that the document builds for
// the codecs and writers. The converter libraries compile the same class.
//
// A conversion holds one per event, so the record is kept to 24 bytes: no
// virtual table, the small fields in bytes, and the data inline or (when
// longer) on the heap in the same 8 bytes (as for the song's events).
class CMidiItem {
public:
    static constexpr uint32_t kInlineBytes = 8;

    // Copies the data inline or into a block from the C allocator; throws
    // kErrNoMemory (-108) when that allocation fails.
    CMidiItem(uint32_t tick, uint32_t length, const uint8_t* data, uint32_t endTime, int skipMark);
    CMidiItem(const CMidiItem& other);
    CMidiItem& operator=(const CMidiItem&) = delete;
    ~CMidiItem();

    // Items come from a pool of their own (see core/chunks/block_pool.h):
    // a conversion makes and frees a few per event.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    uint8_t GetByte(uint32_t index) const { return index < m_length ? GetData()[index] : 0; }
    const uint8_t* GetData() const { return m_onHeap ? m_heap : m_inline; }
    uint8_t* GetData() { return m_onHeap ? m_heap : m_inline; }
    bool IsInline() const { return !m_onHeap; }

    uint32_t GetEndTime() const { return m_endTime; }
    void SetEndTime(uint32_t time) { m_endTime = time; }
    // End time minus tick.
    uint32_t GetLength() const { return m_endTime - m_tick; }
    // 0, or the mark kind of a mark item (see MarkKind).
    int GetSkipMark() const { return m_skipMark; }
    void SetSkipMark(int mark) { m_skipMark = static_cast<int16_t>(mark); }
    uint8_t GetFlagByte() const { return m_flag; }
    void SetFlagByte(uint8_t flag) { m_flag = flag; }

    uint32_t m_tick;
    uint32_t m_length;

private:
    uint32_t m_endTime;
    int16_t m_skipMark;
    uint8_t m_flag = 0;
    bool m_onHeap = false;
    union {
        uint8_t m_inline[kInlineBytes];
        uint8_t* m_heap;
    };
};

// A list of item pointers; it frees only its nodes (its owner deletes items).
using CMidiItemList = CTypedLinkList<CMidiItem>;
using CMidiItemListIter = CTypedLinkListIter<CMidiItem>;

// The channel and stream-PCM item lists of one output build, whose items are
// deleted however the build ends.
struct COwnedItemLists {
    CMidiItemList items;
    CMidiItemList pcmItems;
    COwnedItemLists() = default;
    COwnedItemLists(const COwnedItemLists&) = delete;
    COwnedItemLists& operator=(const COwnedItemLists&) = delete;
    ~COwnedItemLists() { Clear(); }
    // Deletes the items of both lists.
    void Clear()
    {
        items.DeleteAllItems();
        pcmItems.DeleteAllItems();
    }
};
