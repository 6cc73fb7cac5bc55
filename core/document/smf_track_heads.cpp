#include "core/document/smf_track_heads.h"

#include <algorithm>

void CSmfTrackHeads::Arrange()
{
    // Each head that has children, the last first, sinks to its place.
    if (m_heap.size() > 1)
        for (std::size_t at = (m_heap.size() - 2) / kArity + 1; at-- > 0;) SiftDown(at);
}

void CSmfTrackHeads::MoveTop(uint64_t tick)
{
    // Another event of the top's tick: it still comes first (a head of
    // that tick below it is a later track), so it stays where it is.
    if (tick == m_heap.front().tick) {
        ++m_work;
        return;
    }
    m_heap.front().tick = tick;
    SiftDown(0);
}

void CSmfTrackHeads::Pop()
{
    m_heap.front() = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty()) SiftDown(0);
}

// Moves the head at `at` down until no head below it comes earlier.
void CSmfTrackHeads::SiftDown(std::size_t at)
{
    const std::size_t count = m_heap.size();
    const Head moving = m_heap[at];
    uint64_t steps = 1;
    for (;;) {
        const std::size_t first = kArity * at + 1;
        if (first >= count) break;
        const std::size_t last = std::min(first + kArity, count);
        std::size_t least = first;
        for (std::size_t child = first + 1; child < last; ++child)
            if (Before(m_heap[child], m_heap[least])) least = child;
        if (!Before(m_heap[least], moving)) break;
        m_heap[at] = m_heap[least];
        at = least;
        ++steps;
    }
    m_heap[at] = moving;
    m_work += steps;
}
