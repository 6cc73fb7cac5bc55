#pragma once
// The items the SEQU encoder works on: copies of an item list's items with
// the notes of channels 0 to 3 that carry a length, overlapping notes of one
// channel and key tied into one.
#include "core/chunks/midi_item.h"

#include <memory>
#include <vector>

namespace orva_cnv {

using CSequItems = std::vector<std::unique_ptr<CMidiItem>>;

// Appends to `out`, in list order, a copy of every item that is no note-on,
// and a copy of every note-on (status 9n) of channels 0 to 3 whose end time
// lies after its start. A note that starts before the end of the last kept
// note of its channel and key is not copied: that note ends at the later of
// the two end times instead. Throws -108 when a copy cannot be made.
void CollectSequItems(const CMidiItemList& items, CSequItems& out);

} // namespace orva_cnv
