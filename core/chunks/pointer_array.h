#pragma once
#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/services/errors.h"

// A growable array of pointers that never frees what they point to; used for
// sorting and batch edits. Growth that fails throws kErrArrayGrow (999).
template <class T>
class CPointerArray {
public:
    explicit CPointerArray(int capacity = 100) { Grow(capacity > 0 ? static_cast<size_t>(capacity) : 0); }

    void Add(T* p)
    {
        MakeRoom();
        m_items.push_back(p);
    }
    // Inserts at `index`, moving the tail up; an index at or past the count
    // (or negative) appends.
    void InsertAt(int index, T* p)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return Add(p);
        MakeRoom();
        m_items.insert(m_items.begin() + index, p);
    }
    T* GetAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_items.size() ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    // Removes one pointer and closes the gap; a bad index is ignored.
    void RemoveAt(int index)
    {
        if (index >= 0 && static_cast<size_t>(index) < m_items.size()) m_items.erase(m_items.begin() + index);
    }
    void RemoveAll() { m_items.clear(); }
    int GetSize() const { return static_cast<int>(m_items.size()); }

    T** begin() { return m_items.data(); }
    T** end() { return m_items.data() + m_items.size(); }

private:
    // Doubles (at least 100 more), so that filling an array of n pointers
    // copies it O(log n) times, not n / 100 times.
    void MakeRoom()
    {
        if (m_items.size() == m_items.capacity()) Grow(m_items.capacity() + std::max<size_t>(100, m_items.capacity()));
    }
    void Grow(size_t capacity)
    {
        try {
            m_items.reserve(capacity);
        } catch (const std::bad_alloc&) {
            throw sq::kErrArrayGrow;
        } catch (const std::length_error&) {
            throw sq::kErrArrayGrow;
        }
    }
    std::vector<T*> m_items;
};

class CMidiItem;
class CMidiEvent;
using CItemArray = CPointerArray<CMidiItem>;
using CEventArray = CPointerArray<CMidiEvent>;
