// A ZR-1 song through the built program in chip mode ZR-1: a Standard MIDI
// File exported as a ".zr1" song, that song opened and exported as ".mid",
// and exported as ".zr1" once more and then as ".mid". The song keeps its
// length and its notes: as many as the source, none struck twice, each
// where the image's steps put it.
#include "app/tests/support/app_test_support.h"
#include "app/tests/support/ledger_files.h"
#include "core/tests/support/smf_test_bytes.h"
#include "formats/smf_event_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using SongBytes = smfbytes::Bytes;

// The bytes of a file written by a run.
std::string WrittenText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Zr1Played {
    double start, end; // ms
    int channel, key;
};

// The notes of a Standard MIDI File in ms, in the order they start, each
// note-off closing the oldest note of its key.
std::vector<Zr1Played> NotesOf(const std::string& path)
{
    const std::string text = WrittenText(path);
    const SongBytes file(text.begin(), text.end());
    CSmfEventMerge merge;
    EXPECT_TRUE(merge.Open(file.data(), file.size())) << path;
    const double division = double(merge.Header().division);
    double quarterUs = 500000;
    double ms = 0;
    uint64_t at = 0;
    std::vector<Zr1Played> notes;
    std::map<std::pair<int, int>, std::vector<std::size_t>> sounding;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        ms += double(e.tick - at) * quarterUs / division / 1000;
        at = e.tick;
        if (e.IsMeta() && e.metaType == 0x51 && e.dataSize == 3)
            quarterUs = double((e.data[0] << 16) | (e.data[1] << 8) | e.data[2]);
        if (!e.IsChannelMessage() || (e.Kind() != 0x80 && e.Kind() != 0x90)) continue;
        const std::pair<int, int> key{e.Channel(), e.Data(0)};
        if (e.Kind() == 0x90 && e.Data(1) > 0) {
            sounding[key].push_back(notes.size());
            notes.push_back({ms, -1, key.first, key.second});
        } else if (!sounding[key].empty()) {
            notes[sounding[key].front()].end = ms;
            sounding[key].erase(sounding[key].begin());
        }
    }
    return notes;
}

// A song of four channels at 100 quarter notes a minute, division 384: half
// notes, quarters, eighths and dotted notes, some let go early, 20 s long.
SongBytes SourceSong()
{
    std::vector<SongBytes> tracks = {smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}}})};
    const uint32_t lengths[] = {768, 384, 192, 576, 768, 96, 288, 768};
    for (int channel = 0; channel < 4; ++channel) {
        std::vector<std::pair<uint32_t, SongBytes>> events;
        uint32_t tick = 0;
        for (int n = 0; tick < 384 * 30; ++n) {
            const uint32_t length = lengths[(n * 3 + channel) % 8];
            const uint8_t key = static_cast<uint8_t>(52 + 5 * channel + (n * 7) % 12);
            const uint32_t early = n % 3 == 0 ? 48 : 0;
            events.push_back({tick, {uint8_t(0x90 | channel), key, 100}});
            events.push_back({tick + length - early, {uint8_t(0x80 | channel), key, 0}});
            tick += length;
        }
        tracks.push_back(smfbytes::TrackAt(events));
    }
    return smfbytes::Smf(tracks, 384, 1);
}

} // namespace

TEST(Zr1RoundTripTest, AZr1SongKeepsItsLengthAndNotesThroughEveryExport)
{
    TempDir dir;
    const SongBytes source = SourceSong();
    WriteAll(dir.File("song.mid"), std::string(source.begin(), source.end()));
    auto convert = [&](const std::string& from, const std::string& to) {
        const ProgramRun run = RunBatchProgram(dir, chip::kZr1, 2, {dir.File(from), "OUTPUT:" + dir.File(to)});
        EXPECT_EQ(run.status, 0) << from << " -> " << to << "\n" << run.err;
        EXPECT_EQ(run.out, dir.File(to) + "\n");
        return run;
    };
    // The song as chip mode ZR-1 plays it (at 99 a minute, the table's),
    // then through its ZR-1 image.
    convert("song.mid", "direct.mid");
    convert("song.mid", "song.zr1");
    const ProgramRun opened = convert("song.zr1", "opened.mid");
    EXPECT_EQ(opened.err, "") << "the image's own tempo plays as it is";
    convert("song.zr1", "again.zr1");
    convert("again.zr1", "again.mid");

    // A second export of the image writes it again as it was.
    EXPECT_EQ(WrittenText(dir.File("again.zr1")), WrittenText(dir.File("song.zr1")));

    // Tempo word of 99 a minute: a step lasts 22 / 1.7478 ms. The image
    // puts each time on its even steps.
    const double stepMs = 22 * 5000.0 / 8739;
    const std::vector<Zr1Played> direct = NotesOf(dir.File("direct.mid"));
    ASSERT_EQ(direct.size(), NotesOf(dir.File("song.mid")).size());
    for (const char* name : {"opened.mid", "again.mid"}) {
        SCOPED_TRACE(name);
        const std::vector<Zr1Played> back = NotesOf(dir.File(name));
        ASSERT_EQ(back.size(), direct.size()) << "none left out, none struck twice";
        double lastEnd = 0;
        double directEnd = 0;
        for (int channel = 0; channel < 4; ++channel) {
            std::vector<Zr1Played> a, b;
            for (const Zr1Played& n : direct)
                if (n.channel == channel) a.push_back(n);
            for (const Zr1Played& n : back)
                if (n.channel == channel) b.push_back(n);
            ASSERT_EQ(a.size(), b.size()) << "channel " << channel + 1;
            // A channel comes back in the octave its ZR-1 voice plays it in.
            const int octave = b.front().key - a.front().key;
            EXPECT_EQ(octave % 12, 0);
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(b[i].key - a[i].key, octave) << "channel " << channel + 1 << ", note " << i;
                EXPECT_NEAR(b[i].start, a[i].start, 1.5 * stepMs) << "channel " << channel + 1 << ", note " << i;
                EXPECT_NEAR(b[i].end - b[i].start, a[i].end - a[i].start, 2.5 * stepMs)
                    << "channel " << channel + 1 << ", note " << i;
                lastEnd = std::max(lastEnd, b[i].end);
                directEnd = std::max(directEnd, a[i].end);
            }
        }
        EXPECT_NEAR(lastEnd, directEnd, stepMs) << "the song keeps its length";
        EXPECT_GT(directEnd, 18000);
    }
}

// A ".zr1" holds each channel's first volume, as the attenuation of its
// voice frame, which the chip plays throughout; no later volume. Channel 1
// starts at volume 100 and turns to 64, channel 2 plays at 40, channel 3
// has no volume of its own, channel 4 starts at 127 and turns to 126 (the
// same attenuation). The export names only the volume it does not hold;
// the file read back plays each channel at its first volume: opened and
// exported again it holds the same frames, and as ".mid" it starts each
// channel at the loudest volume of that attenuation.
TEST(Zr1RoundTripTest, AZr1SongKeepsEachChannelsFirstVolume)
{
    TempDir dir;
    std::vector<SongBytes> tracks = {smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}}})};
    const uint8_t volumes[4][2] = {{100, 64}, {40, 40}, {0, 0}, {127, 126}};
    for (uint8_t channel = 0; channel < 4; ++channel) {
        std::vector<std::pair<uint32_t, SongBytes>> events;
        if (volumes[channel][0]) events.push_back({0, {uint8_t(0xB0 | channel), 7, volumes[channel][0]}});
        for (uint32_t n = 0; n < 4; ++n) {
            events.push_back({384 * n, {uint8_t(0x90 | channel), uint8_t(60 + channel), 100}});
            events.push_back({384 * n + 300, {uint8_t(0x80 | channel), uint8_t(60 + channel), 0}});
        }
        if (volumes[channel][0]) events.push_back({400, {uint8_t(0xB0 | channel), 7, volumes[channel][1]}});
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        tracks.push_back(smfbytes::TrackAt(events));
    }
    const SongBytes source = smfbytes::Smf(tracks, 384, 1);
    WriteAll(dir.File("song.mid"), std::string(source.begin(), source.end()));
    auto convert = [&](const std::string& from, const std::string& to) {
        const ProgramRun run = RunBatchProgram(dir, chip::kZr1, 2, {dir.File(from), "OUTPUT:" + dir.File(to)});
        EXPECT_EQ(run.status, 0) << from << " -> " << to << "\n" << run.err;
        return run;
    };
    const ProgramRun written = convert("song.mid", "song.zr1");
    EXPECT_TRUE(SaidOnce(written.err, {"Playing sound disagree on mobiles. - A ZR-1 file (.zr1) holds the first volume of "
                                       "each channel only, which the chip plays throughout: read back, each channel plays "
                                       "at its first volume. Channel (volumes not held): 1 (64)."}))
        << written.err;
    // The attenuation of each frame: of 100, 40, the voice's own (no
    // volume: the voice's full level) and 127.
    const std::string text = WrittenText(dir.File("song.zr1"));
    const ledger::Zr1Image image = ledger::Zr1ReadBytes(ledger::FileBytes(text.begin(), text.end()));
    ASSERT_EQ(image.frames.size(), 4u);
    const int attenuations[4] = {6, 27, 0, 0};
    for (int c = 0; c < 4; ++c) EXPECT_EQ((image.frames[c][6] & 3) << 4 | image.frames[c][7] >> 4, attenuations[c]) << c;

    convert("song.zr1", "again.zr1");
    EXPECT_EQ(WrittenText(dir.File("again.zr1")), text);
    convert("song.zr1", "opened.mid");
    const ledger::WrittenFile opened = ledger::SmfRead(dir.File("opened.mid"));
    int firstVolume[4] = {-1, -1, -1, -1};
    for (const ledger::Message& m : opened.messages)
        if (m.kind == ledger::Kind::kController && m.number == 7 && m.channel < 4 && firstVolume[m.channel] < 0)
            firstVolume[m.channel] = m.value;
    EXPECT_EQ(std::vector<int>(firstVolume, firstVolume + 4), (std::vector<int>{100, 40, 127, 127}));
}
