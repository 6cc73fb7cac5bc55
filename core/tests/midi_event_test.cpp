#include "core/chunks/midi_event.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

CMidiEvent* Ev(uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0, int mark = 0)
{
    return new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data(), mark);
}

std::string Dump(const CMidiEventList& list)
{
    std::string out;
    char buf[16];
    for (const CMidiEvent* e : list) {
        for (uint32_t i = 0; i < e->m_length; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", e->GetByte(i));
            out += buf;
        }
        out += ' ';
    }
    return out;
}

} // namespace

TEST(MidiEvent, DataInlineUpToTheInlineSizeHeapAbove)
{
    // Every channel message fits inline; longer meta and system-exclusive
    // events go to the heap.
    constexpr uint32_t n = CMidiEvent::kInlineBytes;
    static_assert(n >= 3, "a channel message stays inline");
    std::vector<uint8_t> fits(n, 0x11), over(n + 1, 0x22);
    CMidiEvent a(0, 0, n, fits.data());
    CMidiEvent b(0, 0, n + 1, over.data(), -1);
    EXPECT_TRUE(a.IsInline());
    EXPECT_FALSE(b.IsInline());
    EXPECT_EQ(a.GetByte(n - 1), 0x11);
    EXPECT_EQ(a.GetByte(n), 0); // past the end
    EXPECT_EQ(b.GetByte(n), 0x22);
    EXPECT_EQ(b.GetByte(n + 1), 0);
    CMidiEvent copy(b);
    EXPECT_NE(copy.GetData(), b.GetData());
    EXPECT_EQ(copy.GetByte(n), 0x22);
    EXPECT_EQ(copy.GetMarkKind(), -1);
    EXPECT_EQ(a.GetPlayFlag(), 1);
    EXPECT_EQ(a.GetStmTrack(), 0);
}

TEST(MidiEvent, SetDataMovesTheBytesBetweenInlineAndHeapAndKeepsTheTimes)
{
    constexpr uint32_t n = CMidiEvent::kInlineBytes;
    const std::vector<uint8_t> shortBytes = {0x90, 60, 100};
    const std::vector<uint8_t> longBytes(n + 4, 0x33);
    CMidiEvent e(10, 20, 3, shortBytes.data(), kMarkStart);
    for (const std::vector<uint8_t>* bytes : {&longBytes, &longBytes, &shortBytes}) {
        e.SetData(static_cast<uint32_t>(bytes->size()), bytes->data());
        EXPECT_EQ(e.m_length, bytes->size());
        EXPECT_EQ(e.IsInline(), bytes->size() <= n);
        EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), e.GetData()));
        EXPECT_EQ(e.m_tick, 10u);
        EXPECT_EQ(e.GetEndTick(), 20u);
        EXPECT_EQ(e.GetMarkKind(), kMarkStart);
    }
    // Its own bytes, cut to fit inline, and then back again from the heap.
    e.SetData(static_cast<uint32_t>(longBytes.size()), longBytes.data());
    e.SetData(2, e.GetData());
    EXPECT_TRUE(e.IsInline());
    EXPECT_EQ(e.GetByte(0), 0x33);
    EXPECT_EQ(e.GetByte(1), 0x33);
    EXPECT_EQ(e.GetByte(2), 0);
    e.SetData(5, nullptr);
    EXPECT_EQ(e.m_length, 0u);
}

TEST(MidiItem, DataInlineUpToTheInlineSizeHeapAbove)
{
    constexpr uint32_t n = CMidiItem::kInlineBytes;
    static_assert(n >= 3, "a channel message stays inline");
    std::vector<uint8_t> fits(n, 1), over(n + 1, 2);
    CMidiItem a(0, n, fits.data(), 0, 0);
    CMidiItem b(5, n + 1, over.data(), 9, 0);
    EXPECT_TRUE(a.IsInline());
    EXPECT_FALSE(b.IsInline());
    EXPECT_EQ(b.GetByte(n), 2);
    EXPECT_EQ(b.GetLength(), 4u);
    EXPECT_EQ(b.GetFlagByte(), 0);
    CMidiItem copy(b);
    EXPECT_NE(copy.GetData(), b.GetData());
    EXPECT_EQ(copy.GetByte(n), 2);
}

TEST(MidiEvent, Classify)
{
    struct Case { std::vector<uint8_t> bytes; int kind; };
    const Case cases[] = {
        {{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEventTempo},
        {{0xFF, 0x06, 0x03, 'Q', '0', '0'}, kEventMarkerQ00},
        {{0xFF, 0x06, 0x03, 'Q', '0', 'F'}, kEventMarkerQ0F},
        {{0xFF, 0x06, 0x03, 'Q', '0', 'F', 0x00}, kEventOther},
        {{0xFF, 0x06, 0x03, 'Q', '0', '1'}, kEventOther},
        {{0xFF, 0x58, 0x04, 4, 2, 24, 8}, kEventTimeSignature},
        {{0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F}, kEventOther},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00}, kEventMasterVolume},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x08, 0xF7}, kEventStmPair},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x0B, 1, 2, 3, 0xF7}, kEventStmPan},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x01, 0xF7}, kEventNativeTempo},
        {{0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x05}, kEventOther},
        {{0xF0, 0x07, 0x41, 0x79, 0x06, 0x7F, 0x00}, kEventOther},
        {{0x93, 60, 0}, kEventNoteOn},
        {{0x90, 60, 100}, kEventNoteOn},
        {{0xB0, 0x38, 0x01}, kEventGvChannelMark},
        {{0xB5, 0x38, 0x00}, kEventGvChannelMark},
        {{0xB0, 0x38, 0x02}, kEventOther},
        {{0xB0, 0x38}, kEventOther},
        {{0xC0, 5}, kEventOther},
        {{}, kEventOther},
    };
    for (const auto& c : cases) {
        CMidiEvent e(0, 0, static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
        EXPECT_EQ(e.Classify(), c.kind) << "case with " << c.bytes.size() << " bytes, first " << (c.bytes.empty() ? -1 : c.bytes[0]);
    }
}

TEST(MidiEvent, SameAsItemComparesEveryField)
{
    const uint8_t note[] = {0x90, 60, 100};
    CMidiEvent e(10, 20, 3, note, 0);
    EXPECT_TRUE(e.IsSameAsItem(CMidiItem(10, 3, note, 20, 0)));
    EXPECT_FALSE(e.IsSameAsItem(CMidiItem(11, 3, note, 20, 0)));
    EXPECT_FALSE(e.IsSameAsItem(CMidiItem(10, 3, note, 21, 0)));
    EXPECT_FALSE(e.IsSameAsItem(CMidiItem(10, 2, note, 20, 0)));
    EXPECT_FALSE(e.IsSameAsItem(CMidiItem(10, 3, note, 20, 3)));
    const uint8_t other[] = {0x90, 61, 100};
    EXPECT_FALSE(e.IsSameAsItem(CMidiItem(10, 3, other, 20, 0)));
}

TEST(EventOrder, OneTickSortsMarksMetaProgramControlThenNotes)
{
    CMidiEventList list;
    list.push_back(Ev(0, {0xB0, 7, 10}));
    list.push_back(Ev(0, {0xB0, 10, 64}));
    list.push_back(Ev(0, {0xC0, 5}));
    list.push_back(Ev(0, {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 0x02}, 0, kMarkAMelody));
    list.push_back(Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    list.push_back(Ev(0, {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 0x00}, 0, kMarkIntro));
    list.push_back(Ev(0, {0x91, 64, 100}, 50));
    list.push_back(Ev(0, {0x91, 67, 100}, 50));
    list.push_back(Ev(0, {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}));
    list.push_back(Ev(0, {0x90, 60, 100}, 100));
    SortMidiEvents(list);
    std::vector<std::string> expected = {
        "FF7F04437B0200", "FF7F04437B0202", "FF510307A120", "F0074379067F0064F7", "C005",
        "B00A40", "B0070A", "914364", "914064", "903C64",
    };
    std::string want;
    for (const auto& s : expected) want += s + " ";
    EXPECT_EQ(Dump(list), want);
}

TEST(EventOrder, IsAStrictWeakOrderAndTheSortIsStable)
{
    // Equal pairs must compare 0 both ways; unequal ones opposite ways; "less"
    // and "equal" both carry over (a cycle of a bank select, its program
    // change and the controllers of other values would break them).
    std::vector<CMidiEvent*> events = {
        Ev(0, {0xB0, 7, 10}), Ev(0, {0xB1, 7, 10}), Ev(0, {0x90, 60, 1}, 5), Ev(0, {0x90, 60, 1}, 5),
        Ev(0, {0xC0, 1}), Ev(0, {0xC0, 1}), Ev(0, {0xFF, 1, 0}, 0, 3), Ev(0, {0xFF, 1, 0}, 0, 3),
        Ev(1, {0x80, 60, 0}), Ev(0, {0xE0, 0, 64}), Ev(0, {}),
        Ev(0, {0xB0, 0, 125}), Ev(0, {0xB0, 0x20, 0}), Ev(0, {0xB0, 0, 0}), Ev(0, {0xB1, 0, 124}), Ev(0, {0xC1, 9}),
        Ev(0, {0xB0, 7, 127}), Ev(0, {0xB0, 10, 0}), Ev(0, {0xB0, 0}), Ev(1, {0xB0, 0, 125}), Ev(0, {0xD0, 5}),
    };
    // Each event with and without a program change of its channel at its
    // tick (which matters to bank selects alone), and with and without a
    // note-on of its channel before it there (which matters to channel
    // messages alone).
    struct Marked {
        CMidiEvent* first;
        int second;  // the standing as bits: 1 at a program change, 2 after a note
    };
    std::vector<Marked> marked;
    for (auto* e : events)
        for (const int standing : {0, 1, 2, 3}) marked.push_back({e, standing});
    auto compare = [](const Marked& a, const Marked& b) {
        return CompareMidiEvents(*a.first, *b.first, {(a.second & 1) != 0, (a.second & 2) != 0},
                                 {(b.second & 1) != 0, (b.second & 2) != 0});
    };
    for (const auto& a : marked) {
        EXPECT_EQ(compare(a, a), 0);
        for (const auto& b : marked) {
            EXPECT_EQ(compare(a, b), -compare(b, a));
            for (const auto& c : marked) {
                // A list marks a bank select one way only.
                if ((a.first == c.first && a.second != c.second) || (b.first == c.first && b.second != c.second) ||
                    (a.first == b.first && a.second != b.second))
                    continue;
                if (compare(a, b) < 0 && compare(b, c) < 0) {
                    EXPECT_LT(compare(a, c), 0);
                }
                if (compare(a, b) == 0 && compare(b, c) == 0) {
                    EXPECT_EQ(compare(a, c), 0);
                }
            }
        }
    }
    // Two control changes of equal value keep their list order.
    CMidiEventList list;
    list.push_back(events[1]);
    list.push_back(events[0]);
    CMidiEvent* first = events[1];
    SortMidiEvents(list);
    EXPECT_EQ(list.front(), first);
    list.clear();
    for (auto* e : events) delete e;
}

// A note takes the program its channel has when it starts: a program change
// after a note-on of its channel at one tick stays after the notes (before
// the note-offs), however its status ranks, so that it never plays the note
// before it. One before the note, or after a note of another channel, keeps
// its place by kind; so do controllers, bends and pressure, which act on a
// sounding note at once.
TEST(EventOrder, AProgramChangeAfterANoteOfItsChannelStaysAfterTheNotes)
{
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> song;  // one tick, in the song's order
        std::vector<std::string> sorted;
    } rows[] = {
        {"a program change after the note", {{0x90, 64, 100}, {0xC0, 41}}, {"904064", "C029"}},
        {"a program change before the note", {{0xC0, 41}, {0x90, 64, 100}}, {"C029", "904064"}},
        {"a chord split between two programs",
         {{0x90, 60, 100}, {0xC0, 41}, {0x90, 67, 100}},
         {"904364", "903C64", "C029"}},
        {"after a note of another channel", {{0x91, 64, 100}, {0xC0, 41}}, {"C029", "914064"}},
        {"controllers, a pitch bend and pressure after the note act on it at once: before the notes, by kind",
         {{0x90, 64, 100}, {0xB0, 7, 40}, {0xD0, 9}, {0xE0, 0, 70}, {0xC0, 41}},
         {"E00046", "D009", "B00728", "904064", "C029"}},
        {"a bank select after the program change waits for a later one",
         {{0x90, 64, 100}, {0xC0, 41}, {0xB0, 0, 124}},
         {"904064", "C029", "B0007C"}},
        {"a bank select before the program change, both after the note",
         {{0x90, 64, 100}, {0xB0, 0, 124}, {0xC0, 41}},
         {"904064", "B0007C", "C029"}},
        {"a bank select before the note, its program change after it",
         {{0xB0, 0, 124}, {0x90, 64, 100}, {0xC0, 41}},
         {"B0007C", "904064", "C029"}},
        {"a note-off stays last", {{0x90, 64, 100}, {0x80, 60, 0}, {0xC0, 41}}, {"904064", "C029", "803C00"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMidiEventList list;
        for (const auto& bytes : row.song) list.push_back(Ev(96, bytes, (bytes[0] & 0xF0) == 0x90 ? 192 : 0));
        list.push_front(Ev(0, {0xC0, 3}));  // an earlier tick stays first
        SortMidiEvents(list);
        std::string want = "C003 ";
        for (const auto& s : row.sorted) want += s + " ";
        EXPECT_EQ(Dump(list), want);
        // Sorted again, the list stays as it is.
        SortMidiEvents(list);
        EXPECT_EQ(Dump(list), want);
    }
}

// A bank select takes effect at its channel's next program change, so at one
// tick a channel's bank selects (controllers 0 and 32) keep their place
// against its program change as the song has them: before it, the program
// change takes the bank (a sequencer's voice change); after it, they wait
// for a later one. They stand with the program changes, before the other
// controllers of the tick, which keep their order by value; at a tick
// without a program change of their channel they keep their old place.
// Messages of one controller of a channel at one tick keep their order.
TEST(EventOrder, ABankSelectKeepsItsPlaceAgainstItsChannelsProgramChange)
{
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> song;  // one tick, in the song's order
        std::vector<std::string> sorted;
    } rows[] = {
        {"a voice change: bank select before the program change",
         {{0xB0, 7, 100}, {0xB0, 0, 124}, {0xB0, 0x20, 0}, {0xC0, 9}},
         {"B0007C", "B02000", "C009", "B00764"}},
        {"to the drum bank and back: bank 0 before program 7",
         {{0xB0, 0, 0}, {0xC0, 7}},
         {"B00000", "C007"}},
        {"a bank select after the program change waits for a later one",
         {{0xC0, 9}, {0xB0, 0, 125}, {0xB0, 10, 64}},
         {"C009", "B0007D", "B00A40"}},
        {"two channels: each keeps its own order, higher channel first",
         {{0xB0, 0, 125}, {0xC0, 3}, {0xC1, 4}, {0xB1, 0, 124}},
         {"C104", "B1007C", "B0007D", "C003"}},
        {"a bank select without a program change of its channel stays among the controllers by value",
         {{0xB0, 7, 100}, {0xB0, 0, 5}, {0xC1, 2}, {0xB0, 11, 20}},
         {"C102", "B00764", "B00B14", "B00005"}},
        // Of two messages of one controller of a channel at one tick the
        // later is in force: they keep their order, the lower value last.
        {"two bank selects without a program change: the later one is in force",
         {{0xB0, 0, 124}, {0xB0, 0x20, 0}, {0xB0, 0, 127}},
         {"B0007C", "B0007F", "B02000"}},
        {"two volumes: the later one is in force",
         {{0xB0, 7, 40}, {0xB0, 10, 64}, {0xB0, 7, 100}},
         {"B00728", "B00A40", "B00764"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMidiEventList list;
        for (const auto& bytes : row.song) list.push_back(Ev(96, bytes));
        list.push_back(Ev(96, {0x90, 60, 100}, 120));
        list.push_front(Ev(0, {0xB0, 0, 1}));  // an earlier tick stays first
        SortMidiEvents(list);
        std::string want = "B00001 ";
        for (const auto& s : row.sorted) want += s + " ";
        EXPECT_EQ(Dump(list), want + "903C64 ");
    }
}

// A list read hands out its events const; the list itself, taken to
// change, turns a place found by reading into one to change, and forgets a
// pointer it is given (read or not) without deleting its event.
TEST(MidiEventList, APlaceReadTurnsChangeableAndARemovedEventStaysTheCallers)
{
    CMidiEventList list;
    CMidiEvent* a = Ev(0, {0x90, 60, 100}, 10);
    list.push_back(a);
    list.push_back(Ev(5, {0xC0, 1}));
    list.push_back(Ev(10, {0x90, 62, 100}, 20));
    const CMidiEventList& read = list;
    const auto program =
        std::find_if(read.begin(), read.end(), [](const CMidiEvent* e) { return e->GetByte(0) == 0xC0; });
    ASSERT_NE(program, read.end());
    const CMidiEvent* held = *program;
    const auto place = list.Changeable(program);
    ASSERT_EQ(*place, held);
    (*place)->SetTick(7);
    EXPECT_EQ(read.front()->m_tick, 0u);
    EXPECT_EQ(held->m_tick, 7u);
    // Reversed, the read list sees the same events.
    std::vector<const CMidiEvent*> backwards(read.rbegin(), read.rend());
    ASSERT_EQ(backwards.size(), 3u);
    EXPECT_EQ(backwards[1], held);

    std::unique_ptr<CMidiEvent> taken(*place);
    list.erase(place);
    list.remove(static_cast<const CMidiEvent*>(a));
    EXPECT_EQ(Dump(list), "903E64 ");
    EXPECT_EQ(a->GetByte(1), 60) << "still the caller's";
    EXPECT_EQ(taken->GetByte(1), 1);
    delete a;
}

TEST(EventGrid, MeasureBeatSubRoundTrip)
{
    struct Case { uint32_t tick, measure, beat, sub; };
    const Case cases[] = {{0, 1, 1, 0}, {23, 1, 1, 23}, {24, 1, 2, 0}, {119, 1, 5, 23}, {120, 2, 1, 0}, {1000, 9, 2, 16}};
    for (const auto& c : cases) {
        const GridPosition p = TickToGrid(c.tick);
        EXPECT_EQ(p.measure, c.measure);
        EXPECT_EQ(p.beat, c.beat);
        EXPECT_EQ(p.sub, c.sub);
        EXPECT_EQ(GridToTick(p), c.tick);
    }
}

TEST(PointerArray, InsertRemoveAndGrowth)
{
    int v[300];
    CItemArray unused(100);
    CPointerArray<int> a(100);
    for (int i = 0; i < 250; ++i) a.Add(&v[i]);
    EXPECT_EQ(a.GetSize(), 250);
    a.InsertAt(0, &v[299]);
    a.InsertAt(1000, &v[298]);
    EXPECT_EQ(a.GetAt(0), &v[299]);
    EXPECT_EQ(a.GetAt(251), &v[298]);
    a.RemoveAt(-1);
    a.RemoveAt(500);
    EXPECT_EQ(a.GetSize(), 252);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetAt(0), &v[0]);
    EXPECT_EQ(a.GetAt(999), nullptr);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
}
