// A channel that switches between melody voices and drum sets keeps every
// note in the Tunlet file of chip modes 3 and 5: a note plays the voice its
// channel has when it starts, so a key that a drum channel gives to a
// stream-PCM wave (0 to 12, 92 up) is a melody note before the channel's
// first drum set (a bank select waits for its program change) and after
// the channel goes back to a melody voice. The notes are read back from the
// file's sequence by the small reader below, written from the file's
// description (docs/formats/orva-tunlet.md), not by the library's reader.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/library/orva_tunlet_convert.h"
#include "converters/orva_tunlet/orva_chip.h"
#include "library_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace orva_cnv;
using song_test::Cat;
using song_test::Image;

namespace {

using Bytes = song_test::Bytes;

struct SwitchEvent {
    uint32_t tick;
    Bytes bytes;
};

// A one-track image of the events, in time order (stable at one tick).
Bytes SongImage(std::vector<SwitchEvent> events)
{
    std::stable_sort(events.begin(), events.end(), [](const SwitchEvent& a, const SwitchEvent& b) { return a.tick < b.tick; });
    Bytes track;
    uint32_t last = 0;
    for (const SwitchEvent& e : events) {
        track = Cat({track, song_test::Vlq(e.tick - last), e.bytes});
        last = e.tick;
    }
    return Image({Cat({track, {0x00, 0xFF, 0x2F, 0x00}})}, 96);
}

void AddNote(std::vector<SwitchEvent>& events, int key, uint32_t from, uint32_t to)
{
    events.push_back({from, {0x90, static_cast<uint8_t>(key), 100}});
    events.push_back({to, {0x80, static_cast<uint8_t>(key), 0}});
}

uint32_t ChunkSize(const Bytes& b, std::size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The body of the first chunk `id` among the chunks from `at` to `end`, as
// [from, to); false when there is none or a size runs past the end.
bool FindBody(const Bytes& b, std::size_t at, std::size_t end, const char* id, std::size_t& from, std::size_t& to)
{
    while (end - at >= 8) {
        const uint32_t size = ChunkSize(b, at + 4);
        if (size > end - at - 8) return false;
        if (std::memcmp(b.data() + at, id, 4) == 0) {
            from = at + 8;
            to = from + size;
            return true;
        }
        at += 8 + size;
    }
    return false;
}

// A note of channel 0 as the file plays it: its step, gate and key (a ZR-5
// drum note's key 2 below the key written; a ZR-3 drum note sounds at its
// voice's pitch).
struct PlayedNote {
    uint32_t step;
    uint32_t gate;
    int key;
    bool drum;
};

// The notes of channel 0 of the file's sequence (MMMD, MMMG, SEQU), and
// the steps of its voice classes (0x31) in `classSteps`.
std::vector<PlayedNote> SequenceNotes(const Bytes& file, bool zr3, std::vector<uint32_t>* classSteps = nullptr)
{
    std::vector<PlayedNote> notes;
    std::size_t from = 0, to = 0, seqFrom = 0, seqTo = 0;
    EXPECT_GE(file.size(), 10u);
    if (file.size() < 10 || !FindBody(file, 8, file.size() - 2, "MMMG", from, to) || to - from < 2 ||
        !FindBody(file, from + 2, to, "SEQU", seqFrom, seqTo)) {
        ADD_FAILURE() << "no sequence";
        return notes;
    }
    std::size_t at = seqFrom;
    auto byte = [&](uint8_t& v) {
        if (at >= seqTo) return false;
        v = file[at++];
        return true;
    };
    auto number = [&](uint32_t& v) {
        uint8_t a = 0, b = 0, c = 0;
        if (!byte(a)) return false;
        if (a < 0x80) return v = a, true;
        if (!byte(b)) return false;
        if (b < 0x80) return v = (uint32_t(a & 0x7F) << 7 | b) + 128, true;
        if (!byte(c)) return false;
        return v = (uint32_t(a & 0x7F) << 14 | uint32_t(b & 0x7F) << 7 | c) + 16511, true;
    };
    uint32_t step = 0;
    int shift[4] = {}, voiceClass[4] = {1, 1, 1, 1};
    while (at < seqTo) {
        uint32_t delta = 0;
        uint8_t first = 0, t = 0, v = 0;
        if (!number(delta) || !byte(first)) break;
        step += delta;
        if (first == 0x00) {
            if (!byte(t)) break;
            const int type = t & 0x3F;
            if (type < 0x30) continue;
            if (!byte(v)) break;
            if (type == 0x31) voiceClass[t >> 6] = v;
            if (type == 0x31 && (t >> 6) == 0 && classSteps) classSteps->push_back(step);
            if (type == 0x32) shift[t >> 6] = v & 0x80 ? -(v & 0x7F) : v;
            continue;
        }
        if (first == 0xFF) {
            if (!byte(t)) break;
            if (t == 0xF0)
                while (byte(v) && v != 0xF7) {}
            continue;
        }
        uint32_t gate = 0;
        if (!number(gate)) break;
        const int c = first >> 6;
        if (c != 0) continue;
        const bool drum = voiceClass[c] == 0x80 || voiceClass[c] == 0x81;
        int key = (shift[c] + ((first >> 4) & 3) + 3) * 12 + (first & 0x0F);
        if (!zr3 && drum) key -= 2;
        notes.push_back({step, gate, key, drum});
    }
    EXPECT_EQ(at, seqTo) << "the sequence ends inside an event";
    return notes;
}

} // namespace

TEST(TunletDrumBankSwitch, NotesAroundADrumBankSwitchAreWrittenWithTheVoiceTheirChannelHas)
{
    // `keys`: channel 0's notes in the order the song plays them; a drum
    // note is any key on the drum set (-1).
    struct Case {
        const char* what;
        std::vector<SwitchEvent> events;
        std::vector<int> keys;
    };
    std::vector<Case> cases;
    for (const uint8_t bank : {123, 125}) {
        // A drum bank selected a while before its program change, with notes
        // of stream-PCM keys between them: they play program 74.
        Case c{"drum bank select pending", {{0, {0xC0, 74}}, {120, {0xB0, 0x00, bank}}, {1000, {0xC0, 30}}}, {55, 7, 100, -1}};
        AddNote(c.events, 55, 0, 96);
        AddNote(c.events, 7, 192, 288);
        AddNote(c.events, 100, 300, 396);
        AddNote(c.events, 36, 1000, 1096);
        cases.push_back(c);
    }
    {
        // A melody note of a stream-PCM key before the channel's first
        // program change, which selects a drum set.
        Case c{"melody before the first drum set", {{72, {0xB0, 0x00, 125}}, {72, {0xC0, 66}}}, {92, -1}};
        AddNote(c.events, 92, 0, 24);
        AddNote(c.events, 40, 96, 192);
        cases.push_back(c);
    }
    {
        // Drums, then back to a melody voice: its notes of stream-PCM keys
        // and above 110 are melody notes.
        Case c{"drums back to melody",
               {{0, {0xB0, 0x00, 125}}, {0, {0xC0, 1}}, {200, {0xB0, 0x00, 0}}, {200, {0xC0, 5}}},
               {-1, 7, 100, 112}};
        AddNote(c.events, 40, 0, 96);
        AddNote(c.events, 7, 300, 396);
        AddNote(c.events, 100, 400, 496);
        AddNote(c.events, 112, 500, 596);
        cases.push_back(c);
    }
    for (const uint8_t bank : {124, 125}) {
        // A bank select while a note sounds, its program change in the rest
        // after that note: the voice class, which changes the voice at once,
        // comes with the program change, not into the sounding note (bank
        // 124 with LSB 10 is the melody class 0, the channel's before is 1).
        Case c{"bank select while a note sounds", {{48, {0xB0, 0x00, bank}}, {48, {0xB0, 0x20, 10}}, {150, {0xC0, 30}}}, {60, bank == 125 ? -1 : 62}};
        AddNote(c.events, 60, 0, 96);
        AddNote(c.events, bank == 125 ? 40 : 62, 192, 288);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        for (const COrvaChipParams* chip : {&kChipZR3, &kChipZR5}) {
            SCOPED_TRACE(std::string(c.what) + ", chip mode " + std::to_string(chip->generation));
            Bytes image = SongImage(c.events);
            Bytes file(16 * image.size() + 4096, 0);
            CnvParam p{};
            p.input = image.data();
            p.inputLength = static_cast<uint32_t>(image.size());
            p.output = file.data();
            p.outputSize = static_cast<uint32_t>(file.size());
            const uint32_t code = ConvertToTunlet(p, *chip);
            ASSERT_TRUE(CNV_SUCCEEDED(code)) << std::hex << code;
            file.resize(code);
            // A ZR-3 file names no voice class: its drum notes are known by
            // their place only.
            const bool zr3 = chip->generation == 3;
            std::vector<uint32_t> classSteps;
            const std::vector<PlayedNote> notes = SequenceNotes(file, zr3, &classSteps);
            ASSERT_EQ(notes.size(), c.keys.size());
            // A class plays from its step on, for the notes that sound then
            // too: none may come while a note of the channel sounds.
            for (const uint32_t at : classSteps)
                for (const PlayedNote& n : notes)
                    EXPECT_FALSE(at > n.step && at < n.step + n.gate)
                        << "a voice class at step " << at << " inside the note of key " << n.key << " at step " << n.step;
            for (std::size_t i = 0; i < notes.size(); ++i) {
                SCOPED_TRACE(i);
                if (!zr3) {
                    EXPECT_EQ(notes[i].drum, c.keys[i] < 0);
                }
                if (c.keys[i] >= 0) {
                    EXPECT_EQ(notes[i].key, c.keys[i]);
                }
                if (i > 0) {
                    EXPECT_GT(notes[i].step, notes[i - 1].step);
                }
            }
        }
    }
}
