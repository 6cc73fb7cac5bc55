#include "core/document/smf_track_heads.h"

#include <algorithm>

// The heap keeps its earliest head in front: a head goes behind another
// when it comes later in the song.
bool CSmfTrackHeads::Later(const Head& a, const Head& b)
{
    ++m_comparisons;
    return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
}

void CSmfTrackHeads::Push(uint64_t tick, std::size_t track)
{
    m_heap.push_back({tick, track});
    std::push_heap(m_heap.begin(), m_heap.end(), [this](const Head& a, const Head& b) { return Later(a, b); });
}

void CSmfTrackHeads::Pop()
{
    std::pop_heap(m_heap.begin(), m_heap.end(), [this](const Head& a, const Head& b) { return Later(a, b); });
    m_heap.pop_back();
}
