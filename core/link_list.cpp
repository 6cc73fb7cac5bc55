/*
 * A singly linked list of untyped pointers with positions counted from 1. It owns its nodes but
 * never the items, which the caller must free. The tail pointer is only a shortcut and may be null
 * while the list still has nodes; AddTail then finds the end by walking and sets it again.
 */
#include "core/link_list.h"

#include "core/errors.h"

#include <new>

CLinkList::~CLinkList()
{
    RemoveAll();
}

// Unlinks the first node holding the item and answers the remaining count, so 0 means either that
// the list is now empty or that the item was not found.
int CLinkList::Remove(void* item)
{
    Node* previous = nullptr;
    for (Node* node = m_head; node; previous = node, node = node->next) {
        if (node->item != item) continue;
        if (previous) previous->next = node->next;
        else m_head = node->next;
        if (node == m_tail) m_tail = nullptr;
        delete node;
        --m_count;
        return m_count;
    }
    return 0;
}

void CLinkList::RemoveAll()
{
    Node* node = m_head;
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

int CLinkList::InsertAt(int position, void* item)
{
    if (position <= 0 || position > m_count) return AddTail(item);
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node) throw sq::kErrNoMemory;
    if (position == 1) {
        node->next = m_head;
        m_head = node;
        if (!m_tail && m_count == 0) m_tail = node;
    } else {
        Node* before = m_head;
        // Stops at node position - 1; for position 3 it takes one step, to node 2.
        for (int i = 2; i < position; ++i) before = before->next;
        node->next = before->next;
        before->next = node;
    }
    return ++m_count;
}

int CLinkList::AddTail(void* item)
{
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node) throw sq::kErrNoMemory;
    if (!m_head) {
        m_head = m_tail = node;
    } else {
        Node* last = m_tail;
        if (!last) {
            last = m_head;
            while (last->next) last = last->next;
        }
        last->next = node;
        m_tail = node;
    }
    return ++m_count;
}

bool CLinkList::GetAt(int index, void*& out) const
{
    if (m_count == 0 || index == 0 || index > m_count) return false;
    // Any negative index means the last item.
    if (index < 0) index = m_count;
    const Node* node = m_head;
    for (int i = 1; i < index; ++i) node = node->next;
    out = node->item;
    return true;
}
