// The note merge of a ZR-1 song's read: over a list in tick order it drops
// what no longer reaches a note and cuts the other channel messages by runs;
// the result is the same as walking the kept events at every note.
#include "core/document/zr1_tie_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Raw {
    uint32_t tick, end;
    std::vector<uint8_t> bytes;
    int mark;
};

void Fill(CMidiEventList& list, const std::vector<Raw>& raw)
{
    for (const Raw& r : raw)
        list.push_back(new CMidiEvent(r.tick, r.end, static_cast<uint32_t>(r.bytes.size()), r.bytes.data(), r.mark));
}

std::vector<std::string> Text(const CMidiEventList& list)
{
    std::vector<std::string> out;
    for (const CMidiEvent* e : list) {
        std::string line = std::to_string(e->m_tick) + "-" + std::to_string(e->GetEndTick()) + " m" +
                           std::to_string(e->GetMarkKind()) + ":";
        for (uint32_t i = 0; i < e->m_length; ++i) line += " " + std::to_string(e->GetByte(i));
        out.push_back(line);
    }
    return out;
}

// A song as a ZR-1 file's read makes one: notes of few keys on up to four
// channels, many at one tick, long gates tied to the next note, cuts, and
// modulation changes and program changes between the notes.
std::vector<Raw> RandomSong(std::mt19937& random, int words, uint32_t step)
{
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    std::vector<Raw> raw;
    uint32_t tick = 0;
    for (int i = 0; i < words; ++i) {
        const uint8_t channel = static_cast<uint8_t>(pick(3));
        const uint32_t end = tick + 5 + pick(60);
        switch (pick(8)) {
        case 0:
            raw.push_back({tick, 0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(pick(8))}, 0});
            break;
        case 1:
            raw.push_back({tick, end, {static_cast<uint8_t>(0xB0 | channel), 1, static_cast<uint8_t>(pick(2) * 127)}, 0});
            break;
        case 2:
            raw.push_back({tick, end, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + pick(6)), 0xFF}, 0});
            break;
        default:
            raw.push_back({tick, end, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + pick(6)), 100},
                           pick(3) == 0 ? -1 : 0});
            break;
        }
        tick += pick(step);
    }
    return raw;
}

} // namespace

TEST(Zr1TieMerge, SameAsWalkingTheKeptEventsAtEveryNote)
{
    std::mt19937 random(5);
    // Steps of 0 put every word at one tick; wider steps let notes end.
    for (const uint32_t step : {1u, 4u, 12u, 40u}) {
        for (int round = 0; round < 40; ++round) {
            const std::vector<Raw> raw = RandomSong(random, 20 + round * 6, step);
            CMidiEventList ours, walked;
            Fill(ours, raw);
            Fill(walked, raw);
            MergeZr1TiedNotes(ours);
            MergeZr1TiedNotesByScanning(walked);
            ASSERT_EQ(Text(ours), Text(walked)) << "step " << step << " round " << round;
        }
    }
}

TEST(Zr1TieMerge, AListOutOfTickOrderIsMergedAsTheRuleReads)
{
    std::mt19937 random(9);
    for (int round = 0; round < 20; ++round) {
        std::vector<Raw> raw = RandomSong(random, 60, 8);
        std::swap(raw[2], raw[raw.size() - 3]);
        CMidiEventList ours, walked;
        Fill(ours, raw);
        Fill(walked, raw);
        MergeZr1TiedNotes(ours);
        MergeZr1TiedNotesByScanning(walked);
        ASSERT_EQ(Text(ours), Text(walked)) << "round " << round;
    }
}
