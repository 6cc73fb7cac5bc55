/*
 * Keeps item pointers in a singly linked chain whose nodes are carved from growing blocks.
 * Insertions get their node from NewNode, which reuses the spare chain before it touches a block,
 * and removals push nodes onto that chain, so block memory is released only by RemoveAll. Head,
 * tail and count must change together, because appending and reading the last item rely on the
 * tail without a walk.
 */
#include "core/chunks/link_list.h"

#include "core/services/errors.h"

#include <algorithm>
#include <cstddef>
#include <new>

CLinkList::~CLinkList()
{
    RemoveAll();
}

int CLinkList::Remove(void* item)
{
    Node* previous = nullptr;
    uint64_t steps = 0;
    for (Node* node = m_head; node; previous = node, node = node->next) {
        ++steps;
        if (node->item != item) continue;
        AddWork(steps);
        if (previous) previous->next = node->next;
        else m_head = node->next;
        if (node == m_tail) m_tail = previous;
        // From here the node's link leads into the spare chain, so an iterator must not have its
        // cursor on it. Step moves on before handing out an item, so removing the item just
        // received is fine.
        node->next = m_spare;
        node->item = nullptr;
        m_spare = node;
        --m_count;
        return m_count;
    }
    AddWork(steps);
    return 0;
}

int CLinkList::RemoveMatching(bool (*drop)(void* item, void* context), void* context)
{
    AddWork(static_cast<uint64_t>(m_count));  // the walk visits every node
    int removed = 0;
    Node* previous = nullptr;
    for (Node* node = m_head; node;) {
        // Read before the node can join the spare chain, which overwrites its link; for the same
        // reason the callback must not change the list.
        Node* next = node->next;
        if (!drop(node->item, context)) {
            previous = node;
            node = next;
            continue;
        }
        // The previous node stays put after a drop: dropping B and C from A, B, C links A to C,
        // then A to nothing, and A becomes the tail.
        if (previous) previous->next = next;
        else m_head = next;
        if (node == m_tail) m_tail = previous;
        node->next = m_spare;
        node->item = nullptr;
        m_spare = node;
        --m_count;
        ++removed;
        node = next;
    }
    return removed;
}

void CLinkList::RemoveAll()
{
    while (m_block) {
        Node* older = m_block[0].next;
        delete[] m_block;
        m_block = older;
    }
    m_head = m_tail = m_spare = nullptr;
    m_blockUsed = m_blockSize = 0;
    m_count = 0;
}

CLinkList::Node* CLinkList::NewNode(void* item)
{
    Node* node = m_spare;
    if (node) {
        m_spare = node->next;
    } else {
        if (m_blockUsed == m_blockSize) {
            constexpr int kFirstBlock = 4;
            constexpr int kLargestBlock = 1024;
            const int size = m_blockSize == 0 ? kFirstBlock : std::min(m_blockSize * 2, kLargestBlock);
            // One more than the nodes it hands out: the first links the blocks.
            Node* block = new (std::nothrow) Node[static_cast<std::size_t>(size) + 1];
            // Thrown before any member changes, so a failed insertion leaves the list as it was.
            if (!block) throw sq::kErrNoMemory;
            block[0] = Node{m_block, nullptr};
            m_block = block;
            m_blockSize = size;
            m_blockUsed = 0;
        }
        // The increment comes first to skip the linking node: a block of 4 hands out indexes 1 to
        // 4 of its 5 nodes.
        node = &m_block[++m_blockUsed];
    }
    *node = Node{nullptr, item};
    return node;
}

int CLinkList::InsertAt(int position, void* item)
{
    if (position <= 0 || position > m_count) return AddTail(item);
    Node* node = NewNode(item);
    if (position == 1) {
        node->next = m_head;
        m_head = node;
    } else {
        Node* before = m_head;
        // Stops at the node before the position: for position 3 it steps once, to the second node.
        // That node has a successor, so the tail stays unchanged.
        for (int i = 2; i < position; ++i) before = before->next;
        AddWork(static_cast<uint64_t>(position - 1));
        node->next = before->next;
        before->next = node;
    }
    return ++m_count;
}

int CLinkList::AddTail(void* item)
{
    Node* node = NewNode(item);
    if (!m_head) {
        m_head = m_tail = node;
    } else {
        m_tail->next = node;
        m_tail = node;
    }
    return ++m_count;
}

bool CLinkList::GetAt(int index, void*& out) const
{
    if (m_count == 0 || index == 0 || index > m_count) return false;
    if (index < 0 || index == m_count) {
        out = m_tail->item;
        return true;
    }
    const Node* node = m_head;
    for (int i = 1; i < index; ++i) node = node->next;
    AddWork(static_cast<uint64_t>(index));
    out = node->item;
    return true;
}
