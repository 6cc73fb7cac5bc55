// The overlap step of chip modes 1 and 2 (SequenceChannelNotes): the same
// output and the same notes named as lost as the step that rescanned its
// groups (kept here as it was, to compare with on random songs), and work
// that grows with the notes, not with notes times notes.
#include "core/document/song_note_overlaps.h"

#include "core/chunks/midi_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The step as it was: every join rescans the group for its latest end, and
// emptying a group looks for its earliest two notes and erases one from the
// vector per step. (Its output keeps the events' order as the step does
// now: a note that stays keeps its place, a rest goes after its tick's
// events.)
void SequenceByRescanning(CMidiEventList& events, std::map<int, CNotesLeftOut>* lost)
{
    constexpr int64_t kGap = 20;
    auto start = [](const CMidiEvent* e) { return int64_t{e->m_tick}; };
    auto end = [](const CMidiEvent* e) { return int64_t{e->GetEndTick()}; };
    auto isNote = [](const CMidiEvent* e) {
        return e->m_length >= 3 && (e->GetByte(0) & 0xF0) == 0x90 && e->GetByte(1) < 128;
    };
    // Each event with its place among those given; a note's rest has none
    // and goes after the events of its tick.
    std::vector<std::pair<std::size_t, std::unique_ptr<CMidiEvent>>> output;
    std::unordered_map<const CMidiEvent*, std::size_t> given;
    std::vector<std::unique_ptr<CMidiEvent>> groups[16];
    struct Origin {
        int channel;
        int key;
        bool sounds;
        bool kept;
    };
    std::vector<Origin> origins;
    std::unordered_map<const CMidiEvent*, size_t> originOf;
    auto keep = [&](std::unique_ptr<CMidiEvent> note) {
        if (auto it = originOf.find(note.get()); it != originOf.end()) origins[it->second].kept = true;
        const auto place = given.find(note.get());
        output.push_back({place == given.end() ? SIZE_MAX : place->second, std::move(note)});
    };
    auto flush = [&](std::vector<std::unique_ptr<CMidiEvent>>& group) {
        while (!group.empty()) {
            if (group.size() == 1) {
                keep(std::move(group.front()));
                group.clear();
                break;
            }
            size_t p = 0;
            for (size_t i = 1; i < group.size(); ++i)
                if (start(group[i].get()) < start(group[p].get())) p = i;
            size_t q = p == 0 ? 1 : 0;
            for (size_t i = 0; i < group.size(); ++i)
                if (i != p && start(group[i].get()) < start(group[q].get())) q = i;
            CMidiEvent* pe = group[p].get();
            CMidiEvent* qe = group[q].get();
            const int64_t qStart = start(qe);
            if (end(pe) <= end(qe)) {
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
            } else {
                auto rest = std::make_unique<CMidiEvent>(*pe);
                if (auto it = originOf.find(pe); it != originOf.end()) originOf[rest.get()] = it->second;
                given.erase(rest.get());
                int64_t latest = end(qe);
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
                for (size_t i = 0; i < group.size(); ++i)
                    if (i != p) latest = std::max(latest, end(group[i].get()));
                if (latest < end(rest.get()) && latest > start(rest.get())) {
                    rest->SetTick(static_cast<uint32_t>(latest));
                    group.push_back(std::move(rest));
                }
            }
        }
    };
    std::size_t read = 0;
    for (CMidiEvent* e : events) {
        std::unique_ptr<CMidiEvent> owned(e);
        const std::size_t place = read++;
        if (!isNote(e) || end(e) <= start(e)) {
            output.push_back({place, std::move(owned)});
            continue;
        }
        given[e] = place;
        auto& group = groups[e->GetByte(0) & 0x0F];
        if (!group.empty()) {
            int64_t latest = 0;
            for (const auto& n : group) latest = std::max(latest, end(n.get()));
            if (start(e) > latest - kGap) flush(group);
        }
        originOf[e] = origins.size();
        origins.push_back({e->GetByte(0) & 0x0F, e->GetByte(1), end(e) > start(e), false});
        group.push_back(std::move(owned));
    }
    events.clear();
    for (auto& group : groups) flush(group);
    if (lost)
        for (const Origin& o : origins)
            if (!o.kept && o.sounds) (*lost)[o.channel].Add(o.key);
    std::stable_sort(output.begin(), output.end(), [](const auto& a, const auto& b) {
        return a.second->m_tick != b.second->m_tick ? a.second->m_tick < b.second->m_tick : a.first < b.first;
    });
    for (auto& [place, e] : output) events.push_back(e.release());
}

// The list deletes its events.
struct Song {
    CMidiEventList events;
    Song() = default;
    Song(const Song& other)
    {
        for (const CMidiEvent* e : other.events) events.push_back(new CMidiEvent(*e));
    }
    void Add(uint32_t tick, uint32_t end, std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> b(bytes);
        events.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(b.size()), b.data()));
    }
    // Each event as text: tick, end and bytes.
    std::vector<std::string> Text() const
    {
        std::vector<std::string> out;
        for (const CMidiEvent* e : events) {
            std::string line = std::to_string(e->m_tick) + "-" + std::to_string(e->GetEndTick()) + ":";
            for (uint32_t i = 0; i < e->m_length; ++i) line += " " + std::to_string(e->GetByte(i));
            out.push_back(line);
        }
        return out;
    }
};

std::string LostText(const std::map<int, CNotesLeftOut>& lost)
{
    std::string text;
    for (const auto& [channel, notes] : lost)
        text += std::to_string(channel) + ":" + std::to_string(notes.count) + " " + notes.KeyCountList() + "; ";
    return text;
}

// A song whose notes meet every tie of the step: equal starts, equal ends,
// notes without length or with an end of 0, notes nested in others, chords,
// controllers between them; in tick order, or with some notes out of it
// (a text score's), so that a group's notes stand in another order than
// their starts.
Song RandomSong(uint32_t seed, int notes, int channels, uint32_t spread, bool inOrder = true)
{
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    struct Raw {
        uint32_t tick, end;
        std::vector<uint8_t> bytes;
    };
    std::vector<Raw> raw;
    for (int i = 0; i < notes; ++i) {
        const uint32_t tick = pick(spread) / 4 * 4;
        const uint8_t channel = static_cast<uint8_t>(pick(static_cast<uint32_t>(channels)));
        uint32_t end = tick;
        switch (pick(8)) {
        case 0: end = 0; break;                   // no note-off
        case 1: end = tick; break;                // no length
        case 2: end = tick + 20; break;           // just the gap
        case 3: end = tick + pick(8) * 10; break; // short, ends on a grid
        default: end = tick + pick(spread / 2 + 1); break;
        }
        raw.push_back({tick, end, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + pick(24)), 100}});
        if (pick(5) == 0) raw.push_back({tick, 0, {static_cast<uint8_t>(0xB0 | channel), 7, 100}});
    }
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.tick < b.tick; });
    if (!inOrder)
        for (std::size_t i = 1; i < raw.size(); ++i)
            if (pick(4) == 0) std::swap(raw[i], raw[pick(static_cast<uint32_t>(i))]);
    Song song;
    for (const Raw& r : raw)
        song.events.push_back(new CMidiEvent(r.tick, r.end, static_cast<uint32_t>(r.bytes.size()), r.bytes.data()));
    return song;
}

} // namespace

TEST(NoteOverlaps, SameEventsAndSameLostNotesAsRescanningTheGroups)
{
    struct Case {
        uint32_t seed;
        int notes, channels;
        uint32_t spread;
    };
    const Case cases[] = {
        {1, 40, 1, 400},  {2, 200, 1, 2000}, {3, 200, 3, 600}, {4, 300, 2, 8000}, {5, 150, 1, 120},  {6, 300, 4, 4000},
        {7, 60, 1, 40},   {8, 300, 16, 6000}, {9, 250, 1, 1000}, {10, 120, 2, 80}, {11, 300, 1, 3000}, {12, 150, 5, 300},
    };
    for (const Case& c : cases) {
        for (uint32_t round = 0; round < 4; ++round) {
            const uint32_t seed = c.seed * 1000 + round;
            Song ours = RandomSong(seed, c.notes, c.channels, c.spread, round % 2 == 0);
            Song before(ours);
            std::map<int, CNotesLeftOut> lostOurs, lostBefore;
            SequenceChannelNotes(ours.events, &lostOurs);
            SequenceByRescanning(before.events, &lostBefore);
            ASSERT_EQ(ours.Text(), before.Text()) << "seed " << seed;
            ASSERT_EQ(LostText(lostOurs), LostText(lostBefore)) << "seed " << seed;
        }
    }
}

TEST(NoteOverlaps, WorkGrowsWithTheNotesOfAChannelThatNeverLetsGo)
{
    // Note i at tick 2i lasting 400 ticks: every note overlaps the next,
    // so the channel's group holds the whole song until the end.
    for (const uint32_t notes : {2000u, 20000u}) {
        Song song;
        for (uint32_t i = 0; i < notes; ++i) song.Add(2 * i, 2 * i + 400, {0x90, static_cast<uint8_t>(60 + i % 12), 100});
        uint64_t work = 0;
        std::map<int, CNotesLeftOut> lost;
        SequenceChannelNotes(song.events, &lost, &work);
        // A note joins once and leaves once; a cut note may come back once
        // as the rest that follows the others.
        EXPECT_LE(work, 4ull * notes) << notes << " notes";
        EXPECT_EQ(song.events.size(), notes) << "each note keeps a piece";
        EXPECT_TRUE(lost.empty());
    }
}

TEST(NoteOverlaps, PiecesKeptOfANoteAreNumberedAsThatNote)
{
    // Channel 1: a long note 60 that 64 interrupts comes back after it, in
    // two pieces; 67 follows on its own. Channel 2: a note 50 struck with
    // 52 keeps only its rest, after 52: one piece, nothing to tell apart.
    Song song;
    song.Add(0, 400, {0x90, 60, 100});
    song.Add(100, 200, {0x90, 64, 100});
    song.Add(500, 600, {0x90, 67, 100});
    song.Add(0, 300, {0x91, 50, 100});
    song.Add(0, 100, {0x91, 52, 100});
    CNotePieces pieces;
    std::map<int, CNotesLeftOut> lost;
    SequenceChannelNotes(song.events, &lost, nullptr, &pieces);
    EXPECT_EQ(song.Text(), (std::vector<std::string>{"0-120: 144 60 100", "0-120: 145 52 100", "100-220: 144 64 100",
                                                     "100-300: 145 50 100", "200-400: 144 60 100",
                                                     "500-600: 144 67 100"}));
    ASSERT_EQ(pieces.size(), 1u);
    const auto& channel1 = pieces[0];
    ASSERT_EQ(channel1.size(), 2u);
    ASSERT_TRUE(channel1.count({0, 60}) && channel1.count({200, 60}));
    EXPECT_EQ(channel1.at({0, 60}), channel1.at({200, 60}));
    EXPECT_TRUE(lost.empty());
}

TEST(NoteOverlaps, ANoteWithoutLengthCutsNoNoteItStartsWith)
{
    // A note on and off at one tick sounds nothing and the validation
    // deletes it: the notes struck with it, before it or after it in the
    // song's order, still play whole, and none is named as lost. Channel 1:
    // 95 for 96 ticks with 35 of no length after it; channel 2: the one of
    // no length first, then 60 for 200 ticks.
    Song song;
    song.Add(48, 144, {0x90, 95, 82});
    song.Add(48, 48, {0x90, 35, 82});
    song.Add(0, 0, {0x91, 40, 82});
    song.Add(0, 200, {0x91, 60, 82});
    std::map<int, CNotesLeftOut> lost;
    SequenceChannelNotes(song.events, &lost);
    EXPECT_EQ(song.Text(), (std::vector<std::string>{"0-0: 145 40 82", "0-200: 145 60 82", "48-144: 144 95 82",
                                                     "48-48: 144 35 82"}));
    EXPECT_TRUE(lost.empty());
}
