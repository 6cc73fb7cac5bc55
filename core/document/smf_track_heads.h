#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The tracks of a Standard MIDI File read together: which track holds the
// next event. The head of each track that still has events waits in a heap
// by its tick, and among the heads of one tick by the track's place in the
// file, so the events come out in the order of the song (at one tick the
// tracks in file order) for a cost of log tracks each, however many tracks
// the file holds. The chip-mode-1/2 reader and the tool SMF analyses'
// merge (formats/smf_event_merge.h) both read through it.
class CSmfTrackHeads {
public:
    void Reserve(std::size_t tracks) { m_heap.reserve(tracks); }
    // A fresh start: Clear, Add the head of every track that has events, in
    // any order, then Arrange them once (in time linear in the heads).
    void Clear() { m_heap.clear(); }
    void Add(uint64_t tick, std::size_t track) { m_heap.push_back({tick, track}); }
    void Arrange();

    bool Empty() const { return m_heap.empty(); }
    // The earliest head: its tick and its track. Not on an empty heap.
    uint64_t TopTick() const { return m_heap.front().tick; }
    std::size_t TopTrack() const { return m_heap.front().track; }
    // The earliest track's next event is at `tick` (never before the one it
    // gave): it goes to its place, and stays in front while no other track
    // comes first, so it gives all its events of one tick in a row.
    void MoveTop(uint64_t tick);
    // The earliest track has no more events.
    void Pop();

    // The heap steps taken since the heads were made (each a level of the
    // heap that a head passed on its way to its place, and one a placing):
    // the measure of the merge's work, which grows with the events and the
    // logarithm of the tracks.
    uint64_t Work() const { return m_work; }

private:
    struct Head {
        uint64_t tick;
        std::size_t track;
    };
    // Four children a head: half the levels of a binary heap, and the four
    // sit side by side in memory, which is what a heap of thousands of
    // tracks waits for.
    static constexpr std::size_t kArity = 4;
    static bool Before(const Head& a, const Head& b)
    {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    }
    void SiftDown(std::size_t at);

    std::vector<Head> m_heap;
    uint64_t m_work = 0;
};
