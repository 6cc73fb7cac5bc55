// The ZR-1 song written as a Standard MIDI File: the head, the song texts,
// the tempo, the start-up settings, the notes with their ends, the marks and
// the failure path.
#include "formats/zr1_smf_writer.h"

#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/document/edit_history.h"
#include "core/chunks/midi_event.h"
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"
#include "formats/smf_track.h"
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

struct SmfWriterTest : ::testing::Test {
    ScopedFakeServices services;
    std::unique_ptr<CZR1Doc> doc;
    uint8_t block[CSetupData::kChannelBlockSize];
    std::map<int, CNotesLeftOut> tiedAtCap;

    SmfWriterTest()
    {
        services.app.zrMode = chip::kZr1;
        NewSong();
        for (uint8_t& b : block) b = CSetupData::kUnset;
    }
    void NewSong()
    {
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
        CContentsText texts;
        texts.SetLanguage("JP");
        doc->GetContentsInfo().SetTexts(texts);
        doc->GetContentsInfo().SetCopyright("");
    }

    void Add(uint32_t tick, Bytes bytes, uint32_t end = 0)
    {
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data(), 0));
    }
    void Note(uint32_t tick, uint32_t end, uint8_t channel, uint8_t key)
    {
        Add(tick, {static_cast<uint8_t>(0x90 | channel), key, 0x64}, end);
    }

    Bytes Write(int expected = 1)
    {
        CByteStream out;
        EXPECT_EQ(WriteSmfZR1(*doc, out, block, tiedAtCap), expected);
        return Bytes(out.GetData(), out.GetData() + out.GetSize());
    }

    // The events of the written file, "tick:bytes", parsed back.
    static Lines Events(const Bytes& file)
    {
        CSmfTrack track;
        EXPECT_EQ(track.Parse(file.data(), static_cast<int>(file.size())), 1);
        Lines lines;
        for (int i = 0; i < track.GetEventCount(); ++i) {
            const CSmfEvent* e = track.GetEvent(i);
            std::string line = std::to_string(e->GetTime()) + ":";
            for (uint32_t b = 0; b < e->GetLength(); ++b) {
                char hex[4];
                std::snprintf(hex, sizeof hex, b ? " %02X" : "%02X", e->GetByte(b));
                line += hex;
            }
            lines.push_back(line);
        }
        return lines;
    }
    // The events after the fixed head (SMPTE offset, time signature, tempo)
    // and any start-up settings.
    static Lines Body(const Bytes& file)
    {
        Lines all = Events(file);
        size_t i = 0;
        while (i < all.size() && all[i].rfind("0:FF 51", 0) != 0) ++i;
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, all.size())), all.end());
    }
};

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST_F(SmfWriterTest, EmptySongIsHeadAndEndOfTrack)
{
    const Bytes track = Concat({
        {0x00, 0xFF, 0x01, 0x0D}, Text("KFln:JP::::::"),
        {0x00, 0xFF, 0x54, 0x05, 0x60, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08},
        {0x00, 0xFF, 0x51, 0x03, 0x04, 0x93, 0xE0},   // 300,000 us: tempo 200
        {0x83, 0x60, 0xFF, 0x2F, 0x00},               // one quarter note of 480 ticks on
    });
    const Bytes expected = Concat({
        Text("MThd"), {0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0},
        Text("MTrk"), {0, 0, 0, static_cast<uint8_t>(track.size())},
        track,
    });
    EXPECT_EQ(Write(0), expected);
}

TEST_F(SmfWriterTest, WritesAfterWhatTheStreamHolds)
{
    CByteStream out;
    out.Write("abc", 3);
    EXPECT_EQ(WriteSmfZR1(*doc, out, block, tiedAtCap), 0);
    ASSERT_GT(out.GetSize(), 3 + 22);
    EXPECT_EQ(out.GetPosition(), out.GetSize());
    const uint8_t* d = out.GetData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 7), "abcMThd");
    const uint32_t length = (uint32_t(d[21]) << 24) | (d[22] << 16) | (d[23] << 8) | d[24];
    EXPECT_EQ(length, uint32_t(out.GetSize() - 25));
}

TEST_F(SmfWriterTest, SongTexts)
{
    struct Case {
        const char* header;      // the texts, given as a lyric header
        std::string language;    // then the language set to this
        const char* title;
        const char* copyright;
        Lines expected;          // the text events in order
    };
    const std::vector<Case> cases = {
        {"KFln:JP:Song:Comp:Lyr:Arr:Art:Six", "JP", "Song", "(c) Us",
         {"0:FF 03 04 53 6F 6E 67", "0:FF 02 06 28 63 29 20 55 73",
          "0:FF 01 21 4B 46 6C 6E 3A 4A 50 3A 53 6F 6E 67 3A 43 6F 6D 70 3A 4C 79 72 3A 41 72 72 3A 41 72 74 3A 53 "
          "69 78"}},
        // No language: the prefix is followed by a second ':' directly.
        {"KFln:JP:T:::::", std::string(2, '\0'), "T", "", {"0:FF 03 01 54", "0:FF 01 0C 4B 46 6C 6E 3A 3A 54 3A 3A 3A 3A 3A"}},
        // A language code cut after its first character leaves "KFln:J",
        // too short to be written.
        {"KFln:JP:T:::::", std::string("J\0", 2), "", "", {}},
        // Escaped backslashes and commas are written plain; the title is not
        // touched.
        {"KFln:JP:a\\\\b\\,c:::::", "JP", "a\\\\b\\,c", "",
         {"0:FF 03 07 61 5C 5C 62 5C 2C 63", "0:FF 01 12 4B 46 6C 6E 3A 4A 50 3A 61 5C 62 2C 63 3A 3A 3A 3A 3A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        CContentsText texts{std::string_view(c.header)};
        texts.SetLanguage(c.language);
        texts.SetTitle(c.title);
        doc->GetContentsInfo().SetTexts(texts);
        doc->GetContentsInfo().SetCopyright(c.copyright);
        Lines all = Events(Write(0));
        Lines text;
        for (const std::string& line : all)
            if (line.rfind("0:FF 01", 0) == 0 || line.rfind("0:FF 02", 0) == 0 || line.rfind("0:FF 03", 0) == 0)
                text.push_back(line);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(SmfWriterTest, DoubleByteCharacterEndingInBackslashKeepsItsComma)
{
    const unsigned saved = platform::GetSystemAnsiCodePage();
    ASSERT_TRUE(platform::SetSystemAnsiCodePage(platform::kCodePageJapanese));
    CContentsText texts;
    texts.SetTitle("\x83\x5C,\\,");   // a character with a backslash trail byte, a comma, an escaped comma
    doc->GetContentsInfo().SetTexts(texts);
    const Lines all = Events(Write(0));
    platform::SetSystemAnsiCodePage(saved);
    EXPECT_NE(std::find(all.begin(), all.end(), "0:FF 01 11 4B 46 6C 6E 3A 4A 50 3A 83 5C 2C 2C 3A 3A 3A 3A 3A"),
              all.end());
}

TEST_F(SmfWriterTest, TempoNeverNeedsMoreThanThreeBytes)
{
    // Below 9 the tempo is written as 9: 6,666,666 us (65 B9 AA).
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0:FF 51 03 65 B9 AA"},   {1, "0:FF 51 03 65 B9 AA"}, {3, "0:FF 51 03 65 B9 AA"},
        {-5, "0:FF 51 03 65 B9 AA"},  {8, "0:FF 51 03 65 B9 AA"}, {9, "0:FF 51 03 65 B9 AA"},
        {10, "0:FF 51 03 5B 8D 80"},  {200, "0:FF 51 03 04 93 E0"}, {2185, "0:FF 51 03 00 6B 43"},
    };
    for (const auto& [tempo, line] : cases) {
        SCOPED_TRACE(tempo);
        doc->SetTempo(tempo);
        const Lines all = Events(Write(0));
        ASSERT_GE(all.size(), 3u);
        EXPECT_EQ(all[all.size() - 2], line);   // the tempo, then the end of track
        EXPECT_EQ(doc->GetTempo(), tempo);      // the song keeps its own
    }
}

TEST_F(SmfWriterTest, StartUpSettingsOfUsableChannelsWithEverythingSet)
{
    auto set = [&](int ch, uint8_t bank, uint8_t program, uint8_t volume) {
        block[ch] = bank;
        block[16 + ch] = program;
        block[32 + ch] = volume;
    };
    set(0, 0, 5, 100);
    set(1, 0, 6, CSetupData::kUnset);   // no volume: nothing for the channel
    set(2, CSetupData::kUnset, 7, 90);  // no bank: nothing either
    set(3, 0, 8, 0);
    set(4, 0, 9, 80);                   // beyond the four ZR-1 channels
    Note(0, 480, 0, 60);
    const Lines all = Events(Write());
    const Lines expected = {"0:FF 51 03 04 93 E0", "0:C0 05", "0:B0 07 64", "0:C3 08", "0:B3 07 00", "0:90 3C 64"};
    auto tempo = std::find(all.begin(), all.end(), expected[0]);
    ASSERT_NE(tempo, all.end());
    EXPECT_EQ(Lines(tempo, tempo + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST_F(SmfWriterTest, StartUpSettingsAtThePlayRangeStart)
{
    block[0] = 0;
    block[16] = 1;
    block[32] = 100;
    Add(0, {0xC0, 0x2A});
    Note(0, 480, 0, 60);
    Note(480, 960, 0, 62);
    ASSERT_EQ(doc->SetPlayRange(1, 480, 960), 1);
    const Bytes file = Write();
    EXPECT_EQ(Body(file), (Lines{"0:C0 2A", "0:B0 07 64", "0:90 3E 64", "480:90 3E 00", "960:FF 2F 00"}));
    EXPECT_EQ(block[16], 1);   // the caller's block is left alone
}

TEST_F(SmfWriterTest, NotesEndAtTheirTicksAndOtherMessagesDoNotShiftTime)
{
    Add(0, {0xC0, 0x05});
    Add(0, {0xB0, 0x07, 0x50});
    Note(0, 480, 0, 60);
    Note(0, 480, 1, 64);         // ends together with the first: table order
    Add(120, {0xE0, 0x00, 0x50});   // pitch bend: not written
    Add(200, {0xD0, 0x10});         // channel pressure: not written
    Note(240, 360, 2, 67);
    Note(480, 720, 0, 62);        // starts where two end: the ends go first
    Note(600, 1000, 3, 72);
    Note(700, 900, 1, 50);
    EXPECT_EQ(Body(Write()), (Lines{
                                 "0:C0 05",
                                 "0:B0 07 50",
                                 "0:90 3C 64",
                                 "0:91 40 64",
                                 "240:92 43 64",
                                 "360:92 43 00",
                                 "480:90 3C 00",
                                 "480:91 40 00",
                                 "480:90 3E 64",
                                 "600:93 48 64",
                                 "700:91 32 64",
                                 "720:90 3E 00",
                                 "900:91 32 00",
                                 "1000:93 48 00",
                                 "1480:FF 2F 00",
                             }));
}

// Once 32 notes sound, a note of a channel and key that still sounds is tied
// into that key's sound: it is not written, it is counted with its key, and
// the key's last end comes at the later of the ends. A note of a channel and
// key that does not sound is written all the same, however many sound; once
// notes end, the keys struck are written again. Every note written is ended.
TEST_F(SmfWriterTest, AtTheCapOfSoundingNotesAStruckKeyIsTiedAndAnotherKeyIsWritten)
{
    constexpr uint32_t kCap = 32;
    constexpr uint32_t kStackEnd = 4800;
    using Struck = std::tuple<uint32_t, uint8_t, uint8_t, uint32_t>;  // tick, channel, key, end
    std::vector<Struck> otherKeys;
    std::map<std::pair<int, int>, int> otherKeysWritten;
    for (uint8_t k = 0; k < 33; ++k) {
        otherKeys.push_back({300, 1, static_cast<uint8_t>(70 + k), 400});
        otherKeysWritten[{1, 70 + k}] = 1;
    }
    const struct Row {
        const char* name;
        std::vector<Struck> after;                   // the notes after a stack of key 60 on channel 1
        std::map<std::pair<int, int>, int> written;  // note-ons written of them, by channel and key
        std::map<int, std::string> tied;             // by channel: key (notes)
        uint32_t lastOff;                            // the last end of key 60 on channel 1
    } rows[] = {
        {"the stack alone", {}, {}, {}, kStackEnd},
        {"the key struck twice more, to later ends", {{300, 0, 60, 6000}, {301, 0, 60, 5000}}, {}, {{0, "60 (2)"}}, 6000},
        {"the key struck once more, to an earlier end", {{300, 0, 60, 400}}, {}, {{0, "60 (1)"}}, kStackEnd},
        {"another key, the key on another channel, the other key again",
         {{300, 0, 64, 310}, {300, 1, 60, 320}, {305, 0, 64, 330}},
         {{{0, 64}, 1}, {{1, 60}, 1}},
         {{0, "64 (1)"}},
         kStackEnd},
        {"33 keys of another channel while the stack sounds", otherKeys, otherKeysWritten, {}, kStackEnd},
        {"the key once the stack ended", {{kStackEnd, 0, 60, 4900}, {kStackEnd + 1, 0, 60, 5000}}, {{{0, 60}, 2}}, {}, 5000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewSong();
        for (uint32_t i = 0; i < kCap; ++i) Note(i, kStackEnd, 0, 60);
        for (const auto& [tick, channel, key, end] : row.after) Note(tick, end, channel, key);
        std::map<std::pair<int, int>, int> ons;
        std::map<std::pair<int, int>, int> offs;
        uint32_t lastOff = 0;
        for (const std::string& line : Body(Write())) {
            unsigned tick = 0, status = 0, key = 0, velocity = 0;
            if (std::sscanf(line.c_str(), "%u:%X %X %X", &tick, &status, &key, &velocity) != 4 || (status & 0xF0) != 0x90)
                continue;
            const std::pair<int, int> note{int(status & 0x0F), int(key)};
            ++(velocity ? ons : offs)[note];
            if (!velocity && note == std::pair<int, int>{0, 60}) lastOff = tick;
        }
        EXPECT_EQ(offs, ons);
        ons[{0, 60}] -= int(kCap);
        if (ons[{0, 60}] == 0) ons.erase({0, 60});
        EXPECT_EQ(ons, row.written);
        std::map<int, std::string> tied;
        for (const auto& [channel, notes] : tiedAtCap) tied[channel] = notes.KeyCountList();
        EXPECT_EQ(tied, row.tied);
        EXPECT_EQ(lastOff, row.lastOff);
    }
}

// A song read in chip mode 1 plays one note at a time per channel, but an
// edit can stack notes: Edit > Duplicate/Move copies a range onto its own
// channel over the notes that sound there. Two long notes copied twenty
// times, a tick apart, sound 42 at once: the ten past the 32 are tied into
// their keys and named, none is lost.
TEST_F(SmfWriterTest, NotesStackedByDuplicateAreWrittenOrTied)
{
    Note(0, 4800, 0, 60);
    Note(0, 4800, 0, 64);
    for (int tick = 1; tick <= 20; ++tick) doc->ExecuteCommand(new CDuplicateMoveCommand(doc.get(), 0, 0, 0, 0, tick, 0));
    int stacked = 0;
    for (const CMidiEvent* e : doc->GetMidiList()) stacked += (e->GetByte(0) & 0xF0) == 0x90;
    ASSERT_EQ(stacked, 42);
    int ons = 0;
    for (const std::string& line : Body(Write()))
        if (line.find(":90 ") != std::string::npos && line.substr(line.size() - 2) != "00") ++ons;
    EXPECT_EQ(ons, 32);
    ASSERT_EQ(tiedAtCap.size(), 1u);
    EXPECT_EQ(tiedAtCap[0].KeyCountList(), "60 (5), 64 (5)");
}

TEST_F(SmfWriterTest, MarksAndCuePointsAtTheirTicks)
{
    Note(0, 480, 0, 60);
    Note(480, 1440, 0, 62);
    ASSERT_EQ(doc->SetMarkerPoint(1, 0, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(2, 240, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(3, 480, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(7, 600, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(8, 480, 1), 1);
    ASSERT_EQ(doc->SetMarkerPoint(9, 960, 1), 1);
    const Bytes file = Write();
    Lines marks;
    for (const std::string& line : Body(file))
        if (line.find(":FF 7F") != std::string::npos || line.find(":FF 07") != std::string::npos) marks.push_back(line);
    EXPECT_EQ(marks, (Lines{
                         "0:FF 7F 04 43 7B 02 00",
                         "240:FF 7F 04 43 7B 02 01",
                         "480:FF 7F 04 43 7B 02 03",
                         "480:FF 07 05 53 54 41 52 54",
                         "600:FF 7F 04 43 7B 02 07",
                         "960:FF 07 04 53 54 4F 50",
                     }));
    CSmfTrack track;
    ASSERT_EQ(track.Parse(file.data(), static_cast<int>(file.size())), 1);
    std::vector<uint32_t> starts, stops;
    for (int i = 0; i < track.GetEventCount(); ++i) {
        const CSmfEvent* e = track.GetEvent(i);
        if (e->GetKind() == kSmfCueStart) starts.push_back(e->GetTime());
        if (e->GetKind() == kSmfCueStop) stops.push_back(e->GetTime());
    }
    EXPECT_EQ(starts, std::vector<uint32_t>{480});
    EXPECT_EQ(stops, std::vector<uint32_t>{960});
}

TEST_F(SmfWriterTest, GapTooLongForTheFileRewindsAndFails)
{
    Note(0, 480, 0, 60);
    Note(0x10000000u + 480, 0x10000000u + 960, 0, 62);
    CByteStream out;
    EXPECT_EQ(WriteSmfZR1(*doc, out, block, tiedAtCap), 0);
    EXPECT_EQ(out.GetPosition(), 0);

    // A song that fits writes again into a fresh stream.
    doc->EditMidiList().back()->m_tick = 960;
    doc->EditMidiList().back()->SetEndTick(1440);
    EXPECT_EQ(Body(Write()).back(), "1920:FF 2F 00");
}
