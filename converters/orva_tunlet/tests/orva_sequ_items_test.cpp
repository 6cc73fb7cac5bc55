// The items the SEQU encoder takes: notes of the four channels with a
// length, overlapping notes of one key tied, everything else copied.
#include "converters/orva_tunlet/orva_sequ_items.h"
#include "orva_test_helpers.h"

#include <gtest/gtest.h>

using namespace orva_cnv;
using namespace orva_test;

namespace {

std::vector<Items::Seen> Collect(const Items& items)
{
    CSequItems out;
    CollectSequItems(items.list, out);
    std::vector<Items::Seen> seen;
    for (const CSequItem& entry : out) {
        const CMidiItem& item = *entry.item;
        seen.push_back({entry.tick, Bytes(item.GetData(), item.GetData() + item.m_length), entry.end});
    }
    return seen;
}

TEST(SequenceItems, NotesWithoutLengthOrBeyondChannelThreeAndMarkedOrEmptyItemsAreDropped)
{
    Items items;
    items.Note(0, 0, 60, 100, 0);  // no length
    items.Note(0, 4, 60, 100, 10); // MIDI channel 4
    items.Add(0, {0xB4, 0x07, 100}); // a controller of channel 4 stays
    const uint8_t note[] = {0x91, 62, 100};
    auto* marked = new CMidiItem(1, 3, note, 9, 0); // marked to be skipped
    marked->SetSkipMark(1);
    items.list.AddItem(marked);
    items.Add(1, {});                // no bytes
    items.Note(2, 3, 60, 100, 8);
    EXPECT_EQ(Collect(items), (std::vector<Items::Seen>{{0, {0xB4, 0x07, 100}, 0}, {2, {0x93, 60, 100}, 8}}));
}

TEST(SequenceItems, OverlappingNotesOfOneKeyAreTied)
{
    Items items;
    items.Note(0, 1, 60, 100, 10);
    items.Note(5, 1, 60, 90, 20);  // starts inside: tied, the first now ends at 20
    items.Note(6, 1, 60, 90, 12);  // inside again, ends earlier: nothing changes
    items.Note(5, 2, 60, 90, 20);  // another channel
    items.Note(20, 1, 60, 80, 25); // starts at the end: a note of its own
    EXPECT_EQ(Collect(items), (std::vector<Items::Seen>{
                                  {0, {0x91, 60, 100}, 20}, {5, {0x92, 60, 90}, 20}, {20, {0x91, 60, 80}, 25}}));
    // The list's own items are left as they were.
    EXPECT_EQ(items.All()[0].end, 10u);
}

} // namespace
