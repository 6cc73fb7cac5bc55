#pragma once
// The items the SEQU encoder works on: an item list's items with the notes
// of channels 0 to 3 that carry a length, overlapping notes of one channel
// and key tied into one. Each entry points at its item in the list and
// carries the times the encoder uses, so that a song's items are not copied
// (a copy of every item was the largest part of a long song's conversion).
#include "core/chunks/midi_item.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orva_cnv {

struct CSequItem {
    const CMidiItem* item;
    uint32_t tick;
    // The item's end time; for a note tied with later ones, the latest end.
    uint32_t end;
};
using CSequItems = std::vector<CSequItem>;

// Appends to `out`, in list order, every item that is no note-on, and every
// note-on (status 9n) of channels 0 to 3 whose end time lies after its
// start; items marked to be skipped and items without bytes are passed
// over. A note that starts before the end of the last kept note of its
// channel and key is not kept: that note ends at the later of the two end
// times instead. The list's items are not changed and must outlive `out`.
// Throws -108 when the entries cannot be held.
void CollectSequItems(const CMidiItemList& items, CSequItems& out);

// The same rules item by item, for a caller that makes the items in order
// and need not keep a list of them: Add takes the next item.
class CSequCollector {
public:
    explicit CSequCollector(CSequItems& out);
    // Room for `more` entries. Throws -108 when it cannot be had.
    void Reserve(std::size_t more);
    // Throws -108 when the entry cannot be held.
    void Add(const CMidiItem* item);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    CSequItems& m_out;
    // The entry index of the last kept note per channel and key; a data
    // byte of an odd item may exceed 127, so the table covers every byte
    // value.
    std::vector<std::size_t> m_lastNote;
};

} // namespace orva_cnv
