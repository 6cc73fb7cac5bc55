#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The tracks of a Standard MIDI File read together: which track holds the
// next event. The head of each track that still has events waits in a
// binary heap by its tick, and among the heads of one tick by the track's
// place in the file, so the events come out in the order of the song (at
// one tick the tracks in file order) for a cost of log tracks each, however
// many tracks the file holds.
class CSmfTrackHeads {
public:
    void Reserve(std::size_t tracks) { m_heap.reserve(tracks); }
    bool Empty() const { return m_heap.empty(); }
    // The earliest head: its tick and its track. Not on an empty heap.
    uint64_t TopTick() const { return m_heap.front().tick; }
    std::size_t TopTrack() const { return m_heap.front().track; }
    void Push(uint64_t tick, std::size_t track);
    void Pop();
    // The comparisons of heads made so far: the work of the merge.
    uint64_t Comparisons() const { return m_comparisons; }

private:
    struct Head {
        uint64_t tick;
        std::size_t track;
    };
    bool Later(const Head& a, const Head& b);
    std::vector<Head> m_heap;
    uint64_t m_comparisons = 0;
};
