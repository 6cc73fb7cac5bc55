#pragma once

#include <atomic>
#include <cstdint>

// A singly linked list of item pointers. The list owns its nodes, never its
// items: whoever fills a typed list deletes the items. Positions count from 1.
// The nodes come from blocks the list allocates (each twice the size of the
// one before, up to 1,024 nodes), so that a list of a song's events costs a
// few allocations rather than one per event; nodes that Remove unlinks are
// kept for the next insertions, and RemoveAll frees the blocks.
//
// Only the walks from the head cost the length of the list: Remove, InsertAt
// in the middle and GetAt of a position other than the last. A pass that
// drops many items at once goes through RemoveWhere, which walks the list
// once whatever it drops; the tail is always known, so appending costs the
// same after a Remove as before it.
//
// Compiled into the program and into each converter library.
class CLinkList {
public:
    CLinkList() = default;
    virtual ~CLinkList();

    CLinkList(const CLinkList&) = delete;
    CLinkList& operator=(const CLinkList&) = delete;

    // Unlinks the first node that holds `item`; the new count, or 0 when no
    // node holds it (so removing the only item also answers 0).
    virtual int Remove(void* item);
    virtual void RemoveAll();
    // The new node takes `position`: 1 or an empty list inserts at the head; a
    // position past the end, 0 or a negative one appends. Returns the count.
    virtual int InsertAt(int position, void* item);
    // Appends; returns the new count.
    virtual int AddTail(void* item);
    // Copies the item at `index` (1-based; negative means the last) to `out`.
    // False for an empty list, an index above the count, or 0.
    virtual bool GetAt(int index, void*& out) const;

    int GetCount() const { return m_count; }

    // Unlinks, in one walk, every node whose item `drop` answers true for;
    // the others keep their order. The items stay the caller's. Returns the
    // number of nodes unlinked.
    template <class Drop>
    int RemoveWhere(Drop drop)
    {
        return RemoveMatching(
            [](void* item, void* context) { return static_cast<bool>((*static_cast<Drop*>(context))(item)); }, &drop);
    }

    // The nodes that the searching operations (Remove, InsertAt, GetAt,
    // RemoveWhere) have stepped over since the list was made: the measure
    // of the list's own work, which the tests bound.
    uint64_t GetWork() const { return m_work.load(std::memory_order_relaxed); }

private:
    friend class CLinkListIter;
    int RemoveMatching(bool (*drop)(void* item, void* context), void* context);
    struct Node {
        Node* next;
        void* item;
    };
    // A node for `item`, from the unlinked nodes or the newest block; throws
    // kErrNoMemory when a new block cannot be had.
    Node* NewNode(void* item);
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
    // Atomic only so that GetAt, which reads, stays free of data races
    // when two threads read one list; the count is a measure, so an update
    // lost to a race does not matter.
    mutable std::atomic<uint64_t> m_work{0};
    void AddWork(uint64_t steps) const
    {
        m_work.store(m_work.load(std::memory_order_relaxed) + steps, std::memory_order_relaxed);
    }
    // The newest block: an array whose first node links the older blocks
    // (through `next`) and whose other nodes are handed out in turn.
    Node* m_block = nullptr;
    int m_blockUsed = 0;
    int m_blockSize = 0;
    // Nodes that Remove unlinked, chained through `next`.
    Node* m_spare = nullptr;
};

// A walk over a CLinkList from its head.
class CLinkListIter {
public:
    explicit CLinkListIter(const CLinkList& list) : m_list(&list), m_cursor(list.m_head) {}
    virtual ~CLinkListIter() = default;

    // Hands out the item under the cursor and moves on; false at the end.
    // Inline: every walk over the document's and the converters' lists runs
    // through it.
    bool Step(void*& out)
    {
        if (!m_cursor) return false;
        out = m_cursor->item;
        m_cursor = m_cursor->next;
        return true;
    }
    bool Next(void*& out) { return Step(out); }
    void Restart() { m_cursor = m_list->m_head; }

private:
    const CLinkList* m_list;
    const CLinkList::Node* m_cursor;
};

// A list of one item type.
template <class T>
class CTypedLinkList : public CLinkList {
public:
    virtual int RemoveItem(T* item) { return Remove(item); }
    virtual int AddItem(T* item) { return AddTail(item); }
    // RemoveWhere with the list's item type.
    template <class Drop>
    int RemoveItemsWhere(Drop drop)
    {
        return RemoveWhere([&drop](void* p) { return drop(static_cast<T*>(p)); });
    }
    virtual bool GetItem(int index, T*& out) const
    {
        void* p = nullptr;
        const bool ok = GetAt(index, p);
        if (ok) out = static_cast<T*>(p);
        return ok;
    }
    // Deletes every item, then the nodes: for the owners of typed lists.
    void DeleteAllItems()
    {
        CLinkListIter it(*this);
        void* p = nullptr;
        while (it.Step(p)) delete static_cast<T*>(p);
        RemoveAll();
    }
};

template <class T>
class CTypedLinkListIter : public CLinkListIter {
public:
    explicit CTypedLinkListIter(const CTypedLinkList<T>& list) : CLinkListIter(list) {}
    bool Step(T*& out)
    {
        void* p = nullptr;
        if (!CLinkListIter::Step(p)) return false;
        out = static_cast<T*>(p);
        return true;
    }
    bool Next(T*& out) { return Step(out); }
};

// Objects of the document's object list: anything deleted through a virtual
// destructor when the document is reset.
class CListObject {
public:
    virtual ~CListObject() = default;
};
using CObjectList = CTypedLinkList<CListObject>;
using CObjectListIter = CTypedLinkListIter<CListObject>;
