// The document's loads and native song files end to end: the real tool SMF
// codec, the SMF folder and the SMF converter libraries of the program
// folder.
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/fake_gv_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "core/chunks/wave_item.h"
#include "core/document/song_load_losses.h"
#include "core/document/zr1_doc.h"
#include "formats/document_io.h"
#include "formats/smf_event_merge.h"
#include "formats/tool_smf_codec_factory.h"
#include "formats/zr1_smf_writer.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Of(const CByteStream& s) { return s.GetSize() ? Bytes(s.GetData(), s.GetData() + s.GetSize()) : Bytes{}; }

// Note-ons (velocity above 0) per channel of a Standard MIDI File, all
// tracks merged.
std::array<int, 16> FileNotes(const Bytes& file)
{
    std::array<int, 16> counts{};
    CSmfEventMerge merge;
    if (!merge.Open(file.data(), file.size())) return counts;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk)
        if (e.IsChannelMessage() && (e.status & 0xF0) == 0x90 && e.dataSize >= 2 && e.data[1] > 0)
            ++counts[e.status & 0x0F];
    return counts;
}

std::array<int, 16> DocumentNotes(const CMidiEventList& list)
{
    std::array<int, 16> counts{};
    for (const CMidiEvent* e : list)
        if (e->Classify() == kEventNoteOn && e->GetByte(2) > 0) ++counts[e->GetByte(0) & 0x0F];
    return counts;
}

using smfbytes::PutVlq;

// A format-1 file: a tempo track and one track of four notes per channel.
Bytes ThreeTrackFile(const std::vector<int>& channels)
{
    std::vector<Bytes> tracks;
    tracks.push_back({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    for (int ch : channels) {
        Bytes t = {0x00, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(ch * 3)};
        for (int i = 0; i < 4; ++i) {
            PutVlq(t, i == 0 ? 0 : 20);
            t.insert(t.end(), {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(60 + ch + i), 100});
            PutVlq(t, 220);
            t.insert(t.end(), {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(60 + ch + i), 0});
        }
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        tracks.push_back(t);
    }
    return smfbytes::Smf(tracks, 480, 1);
}

struct DocumentLoadTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    std::unique_ptr<CZR1Doc> doc;
    fs::path folder;

    DocumentLoadTest()
    {
        services.app.zrMode = chip::kZr5;
        services.app.contentsClass = contents::kClass2;
        doc = std::make_unique<CZR1Doc>();
        InstallToolSmfCodecFactory(true);
        InstallDocumentIo();
        folder = fs::path(::testing::TempDir()) /
                 ("document_load_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~DocumentLoadTest() override
    {
        RemoveDocumentIo();
        InstallToolSmfCodecFactory(false);
        fs::remove_all(folder);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void NewDocument(ChipMode mode)
    {
        services.app.zrMode = mode;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(mode);
    }
    Bytes NativeImage()
    {
        CByteStream image;
        EXPECT_EQ(doc->makeZR3NativeFormat(image, 0, 1, 1), 1);
        return Of(image);
    }
};

} // namespace

TEST_F(DocumentLoadTest, TheExampleSongBringsTheNotesOfAllItsTracks)
{
    const Bytes file = ReadFile(SQ_EXAMPLE_SONG);
    ASSERT_GT(file.size(), 14u);
    ASSERT_EQ(file[9], 1) << "the example is a format-1 file";
    ASSERT_EQ(doc->OnOpenDocument(SQ_EXAMPLE_SONG), 1);
    EXPECT_EQ(doc->GetLoadKind(), 5);
    const std::array<int, 16> expected = FileNotes(file);
    int channels = 0;
    for (int n : expected) channels += n > 0;
    ASSERT_GE(channels, 3);
    EXPECT_EQ(DocumentNotes(doc->GetMidiList()), expected);
}

TEST_F(DocumentLoadTest, AFormat1FileImportsWholeInChipModes3And5)
{
    const Bytes file = ThreeTrackFile({0, 2, 5});
    WriteFile(Path("three.mid"), file);
    for (ChipMode mode : {chip::kZr3, chip::kZr5}) {
        NewDocument(mode);
        ASSERT_EQ(doc->OnOpenDocument(Path("three.mid")), 1) << mode;
        EXPECT_EQ(DocumentNotes(doc->GetMidiList()), FileNotes(file)) << mode;
        EXPECT_EQ(doc->GetTempo(), 120) << mode;
        for (int ch : {0, 2, 5}) EXPECT_EQ(doc->ChannelHasNotes(ch), 1) << mode << " channel " << ch;
    }
}

TEST_F(DocumentLoadTest, AnImportWithoutTheConverterFailsCleanly)
{
    RemoveDocumentIo();
    WriteFile(Path("three.mid"), ThreeTrackFile({0, 1}));
    EXPECT_EQ(doc->OnOpenDocument(Path("three.mid")), 0);
    EXPECT_TRUE(doc->GetMidiList().empty());
    EXPECT_TRUE(services.app.reports.empty());
}

TEST_F(DocumentLoadTest, AReloadReplacesTheSongInPlace)
{
    WriteFile(Path("two.mid"), ThreeTrackFile({0, 1}));
    WriteFile(Path("three.mid"), ThreeTrackFile({0, 1, 4}));
    ASSERT_EQ(doc->OnOpenDocument(Path("two.mid")), 1);
    doc->ClearModified();
    ASSERT_EQ(doc->ReloadFromSmf(Path("three.mid")), 1);
    EXPECT_EQ(DocumentNotes(doc->GetMidiList())[4], 4);
    EXPECT_EQ(doc->IsModified(1), 1); // the decoded song differs from the old one
}

TEST_F(DocumentLoadTest, ANativeSongFileSurvivesSaveAndLoadUnchanged)
{
    services.app.gvOn = true;
    ASSERT_EQ(doc->OnOpenDocument(SQ_EXAMPLE_SONG), 1);

    // Marks, texts, a stream-PCM wave with its note and a GV-Script.
    auto add = [](CMidiEventList& list, uint32_t tick, Bytes bytes, uint32_t end, int mark) {
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data(), mark));
    };
    {
        const uint8_t mark[3] = {0xFF, 0x07, 0x00};
        auto place = std::find_if(doc->GetMidiList().begin(), doc->GetMidiList().end(),
                                  [](const CMidiEvent* e) { return e->m_tick > 960; });
        doc->EditMidiList().insert(place, new CMidiEvent(960, 960, 3, mark, 1));
        doc->SetMarkerPoint(1, 960, 0);
    }
    CContentsText texts;
    texts.SetTitle("Round trip");
    texts.SetComposer("Sonquill");
    doc->GetContentsInfo().SetTexts(texts);
    doc->GetContentsInfo().SetCopyright("(c) test");
    CWaveItem wave;
    Bytes samples(256);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    wave.SetData(samples.data(), static_cast<uint32_t>(samples.size()));
    wave.SetSamplingRate(8000);
    wave.SetWaveId(1);
    wave.SetName("ping");
    ASSERT_EQ(doc->GetStreamPcmSlots().SetSlotWave(1, wave), 1);
    // Stream-PCM notes play on a channel of the user drum bank.
    add(doc->EditMidiListPCM(), 0, {0xBF, 0x00, 125}, 0, 0);
    add(doc->EditMidiListPCM(), 0, {0xBF, 0x20, 0}, 0, 0);
    add(doc->EditMidiListPCM(), 0, {0xCF, 0x00}, 0, 0);
    add(doc->EditMidiListPCM(), 480, {0x9F, 0x00, 100}, 900, 0);
    ASSERT_EQ(doc->GetGvScriptSet().SetScriptById(3, "aiueo", 5), 1);

    const Bytes first = NativeImage();
    ASSERT_FALSE(first.empty());
    WriteFile(Path("a.Z5N"), first);
    ASSERT_EQ(doc->OnOpenDocument(Path("a.Z5N")), 1);
    EXPECT_EQ(doc->GetLoadKind(), 7);
    const Bytes second = NativeImage();
    WriteFile(Path("b.Z5N"), second);
    ASSERT_EQ(doc->OnOpenDocument(Path("b.Z5N")), 1);
    const Bytes third = NativeImage();
    EXPECT_EQ(second, third);

    // What the song held came back.
    EXPECT_EQ(doc->GetMarkerPoint(1), 960);
    EXPECT_EQ(doc->GetContentsInfo().GetTexts().GetTitle(), "Round trip");
    EXPECT_EQ(doc->GetContentsInfo().GetCopyright(), "(c) test");
    EXPECT_EQ(doc->GetContentsInfo().GetCopyStatus(), 253);
    EXPECT_EQ(doc->GetContentsInfo().GetEditStatus(), 128);
    const CWaveItem* slot = doc->GetStreamPcmSlots().GetSlot(1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Bytes(slot->GetData(), slot->GetData() + slot->GetDataSize()), samples);
    int streamNotes = 0;
    for (const CMidiEvent* e : doc->GetMidiListPCM()) streamNotes += e->Classify() == kEventNoteOn;
    EXPECT_EQ(streamNotes, 1);
    CChunkBuffer script;
    EXPECT_EQ(doc->GetGvScriptSet().GetScriptById(3, script), 1);
    EXPECT_EQ(DocumentNotes(doc->GetMidiList()), FileNotes(ReadFile(SQ_EXAMPLE_SONG)));
}

// Chip modes 1 and 2 play a native song as they play the same song read
// from a Standard MIDI File: at the tempo it starts with, moved to the next
// slower tempo of the chip's table and said so, in the ticks of its own
// division, and with its later tempo changes named by the file written of
// it. A native song's tempo is the tool's tempo message; one without it
// plays at the tool's default, 120 quarter notes a minute.
TEST_F(DocumentLoadTest, ChipModes1And2PlayANativeSongAtItsOwnTempoAsAStandardMidiFile)
{
    auto nativeTempo = [](uint32_t micros) {
        return Bytes{0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(micros >> 14 & 0x7F), uint8_t(micros >> 7 & 0x7F),
                     uint8_t(micros & 0x7F), 0xF7};
    };
    auto smfTempo = [](uint32_t micros) {
        return Bytes{0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
    };
    // (tick in quarter notes, microseconds a quarter note); none: no tempo.
    using Tempos = std::vector<std::pair<uint32_t, uint32_t>>;
    const struct Row {
        const char* what;
        Tempos tempos;
        int played;
    } rows[] = {
        {"60 a minute", {{0, 1000000}}, 59},
        {"60, then 121 from the third quarter note", {{0, 1000000}, {2, 495868}}, 59},
        {"121, a tempo of the table", {{0, 495868}}, 121},
        {"no tempo", {}, 115},
    };
    for (const Row& row : rows) {
        for (const uint16_t division : {96, 480}) {
            for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
                SCOPED_TRACE(std::string(row.what) + ", division " + std::to_string(division) + ", chip mode " +
                             std::to_string(chip::NumberOf(mode)));
                std::vector<std::pair<uint32_t, Bytes>> notes;
                for (uint32_t i = 0; i < 4; ++i) {
                    notes.push_back({i * division, {0x90, uint8_t(60 + i), 100}});
                    notes.push_back({i * division + division / 2, {0x80, uint8_t(60 + i), 0}});
                }
                std::vector<std::pair<uint32_t, Bytes>> native = {{0, {0xFF, 0x51, 0x03, 0x00, 0x04, 0x12}}};
                std::vector<std::pair<uint32_t, Bytes>> smf;
                for (const auto& [quarter, micros] : row.tempos) {
                    native.push_back({quarter * division, nativeTempo(micros)});
                    smf.push_back({quarter * division, smfTempo(micros)});
                }
                native.insert(native.end(), notes.begin(), notes.end());
                smf.insert(smf.end(), notes.begin(), notes.end());
                std::stable_sort(native.begin(), native.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                std::stable_sort(smf.begin(), smf.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                WriteFile(Path("song.Z5N"), smfbytes::Smf({smfbytes::TrackAt(native)}, division, 0));
                WriteFile(Path("song.mid"), smfbytes::Smf({smfbytes::TrackAt(smf)}, division, 0));

                // What each load makes of the song's time, and what it and
                // the file written of it say about the tempo.
                struct Timing {
                    int tempo;
                    int division;
                    float quarterMs;
                    std::vector<std::string> said;
                };
                auto load = [&](const std::string& name) {
                    NewDocument(mode);
                    services.app.messages.clear();
                    EXPECT_EQ(doc->OnOpenDocument(Path(name)), 1);
                    SayLostTempoChanges(*doc, 16);
                    Timing timing{doc->GetTempo(), doc->GetSongDivision(), doc->TicksToMs(division), {}};
                    for (const auto& m : services.app.messages) {
                        if (m.id != msg::kTempoAdjusted && m.id != msg::kZr12TempoChangeLost) continue;
                        std::string line = std::to_string(m.id);
                        for (const MsgArg& arg : m.args) line += " " + (arg.isText ? arg.text : std::to_string(arg.number));
                        timing.said.push_back(line);
                    }
                    return timing;
                };
                const Timing fromNative = load("song.Z5N");
                const Timing fromSmf = load("song.mid");
                EXPECT_EQ(fromNative.tempo, row.played);
                EXPECT_EQ(fromNative.division, division);
                EXPECT_NEAR(fromNative.quarterMs, 60000.0f / float(row.played), 0.01f);
                EXPECT_EQ(fromNative.said, fromSmf.said);
                EXPECT_EQ(fromNative.tempo, fromSmf.tempo);
                EXPECT_EQ(fromNative.division, fromSmf.division);
                EXPECT_EQ(fromNative.said.size(), row.played == 121 ? 0u : row.tempos.size() > 1 ? 2u : 1u);
            }
        }
    }
}

namespace {

Bytes NativeTickLength(uint32_t micros)
{
    return {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
}

Bytes NativeTempoMessage(uint32_t micros)
{
    return {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, uint8_t(micros >> 14 & 0x7F), uint8_t(micros >> 7 & 0x7F),
            uint8_t(micros & 0x7F), 0xF7};
}

// Four notes of 25 ticks, 50 ticks apart, after the tick lengths and the
// tool's tempo messages given.
Bytes NativeSong(uint16_t division, const std::vector<std::pair<uint32_t, uint32_t>>& tickLengths,
                 const std::vector<std::pair<uint32_t, uint32_t>>& tempos = {})
{
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (const auto& [tick, micros] : tickLengths) events.push_back({tick, NativeTickLength(micros)});
    for (const auto& [tick, micros] : tempos) events.push_back({tick, NativeTempoMessage(micros)});
    for (uint32_t i = 0; i < 4; ++i) {
        events.push_back({i * 50, {0x90, uint8_t(60 + i), 100}});
        events.push_back({i * 50 + 25, {0x80, uint8_t(60 + i), 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return smfbytes::Smf({smfbytes::TrackAt(events)}, division, 0);
}

std::string NativeName(ChipMode mode)
{
    return mode == chip::kZr3 ? "song.Z3N" : "song.Z5N";
}

} // namespace

// A native song of division 0 (what the handset files come back as, in
// 20 ms steps) counts its ticks in its tick length, FF 51's microseconds a
// tick. Every chip mode times its ticks so; chip modes 1 and 2 at a division
// and table tempo of their own, which the Standard MIDI File of chip mode 1
// writes: a division that times the ticks, never 0.
TEST_F(DocumentLoadTest, ANativeSongOfDivision0IsTimedByItsTickLengthInEveryChipMode)
{
    for (const uint32_t micros : {20000u, 1042u, 1500u, 1000000u}) {
        WriteFile(Path("song.Z5N"), NativeSong(0, {{0, micros}}));
        WriteFile(Path("song.Z3N"), NativeSong(0, {{0, micros}}));
        const double endMs = 175.0 * micros / 1000.0; // the last note's end
        for (const ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
            SCOPED_TRACE(std::to_string(micros) + " us a tick, chip mode " + std::to_string(chip::NumberOf(mode)));
            NewDocument(mode);
            ASSERT_EQ(doc->OnOpenDocument(Path(NativeName(mode))), 1);
            if (chip::IsZr35(mode)) {
                EXPECT_EQ(doc->TickToMs(175, 0), std::lround(endMs));
                continue;
            }
            // The one tempo of chip modes 1 and 2 times the ticks within the
            // tenth of a percent at which a tempo change would be named.
            EXPECT_NEAR(doc->TicksToMs(175), endMs, endMs / 1000);
            EXPECT_GT(doc->GetSongDivision(), 0);
            EXPECT_LT(doc->GetSongDivision(), 0x8000);
            EXPECT_EQ(doc->GetDivision(), doc->GetSongDivision());
            if (mode != chip::kZr1) continue;
            uint8_t block[CSetupData::kChannelBlockSize];
            doc->GetSetupBlock(block, 1);
            CByteStream smf;
            std::map<int, CNotesLeftOut> tied;
            ASSERT_EQ(WriteSmfZR1(*doc, smf, block, tied), 1);
            const Bytes file = Of(smf);
            const int division = file[12] << 8 | file[13];
            EXPECT_EQ(division, doc->GetSongDivision());
            const Bytes tempoEvent = {0xFF, 0x51, 0x03};
            const auto at = std::search(file.begin(), file.end(), tempoEvent.begin(), tempoEvent.end());
            ASSERT_NE(at, file.end());
            const uint32_t quarter = uint32_t(at[3]) << 16 | uint32_t(at[4]) << 8 | at[5];
            EXPECT_NEAR(175.0 * quarter / division / 1000.0, double(doc->TicksToMs(175)), 1.0);
        }
    }
}

// Timing that names no time is refused, or played otherwise and said, in
// every chip mode, with its reason and nothing after it: a division in SMPTE
// frames (as a Standard MIDI File of it is), and a value of 0 of what times
// the song, its tick length without a division and its tempo messages with
// one (as a Standard MIDI File's tempo of 0: chip modes 1 and 2 refuse it,
// chip modes 3 and 5 keep the value before it). A tick length of 0 in a
// song with a division, which its tempo messages time, is no fault.
TEST_F(DocumentLoadTest, ANativeSongsTimingThatNamesNoTimeIsRefusedOrNamed)
{
    const struct Row {
        const char* what;
        Bytes song;
        int zr12Refusal;             // 0: loads
        int zr35Message;             // 0: none about the timing; else loads and says it
        std::string at;              // the message's tick(s)
        std::string kept;            // and the value(s) kept there
        int zr35Ms;                  // chip modes 3 and 5: the time of tick 100
    } rows[] = {
        {"SMPTE frames", NativeSong(0xE728, {{0, 1042}}), msg::kOpenSmpteTiming, msg::kOpenSmpteTiming, "", "", 0},
        {"a first tick length of 0", NativeSong(0, {{0, 0}}), msg::kNativeTickLengthZero,
         msg::kNativeTickLengthsZeroRead, "0", "1042", 104},
        // The value kept is the one in force before it, not the default.
        {"a later tick length of 0", NativeSong(0, {{0, 20000}, {50, 0}}), msg::kNativeTickLengthZero,
         msg::kNativeTickLengthsZeroRead, "50", "20000", 2000},
        {"two tick lengths of 0 after two others", NativeSong(0, {{0, 20000}, {50, 0}, {75, 10000}, {90, 0}}),
         msg::kNativeTickLengthZero, msg::kNativeTickLengthsZeroRead, "50, 90", "20000, 10000", 1750},
        {"a tick length of 0 with a division", NativeSong(480, {{0, 0}}), 0, 0, "", "", 104},
        {"a first tempo of 0", NativeSong(480, {{0, 1042}}, {{0, 0}}), msg::kNativeTempoZero,
         msg::kNativeTemposZeroRead, "0", "500000", 104},
        // A tempo at the same tick after it is the one the song plays there.
        {"a first tempo of 0 before another at tick 0", NativeSong(480, {{0, 1042}}, {{0, 0}, {0, 400000}}),
         msg::kNativeTempoZero, msg::kNativeTemposZeroRead, "0", "400000", 83},
        {"a later tempo of 0", NativeSong(480, {{0, 1042}}, {{0, 250000}, {50, 0}}), msg::kNativeTempoZero,
         msg::kNativeTemposZeroRead, "50", "250000", 52},
        {"two tempos of 0 keeping one tempo", NativeSong(480, {{0, 1042}}, {{0, 400000}, {50, 0}, {90, 0}}),
         msg::kNativeTempoZero, msg::kNativeTemposZeroRead, "50, 90", "400000", 83},
        {"two tempos of 0 keeping two", NativeSong(480, {{0, 1042}}, {{0, 400000}, {50, 0}, {75, 300000}, {90, 0}}),
         msg::kNativeTempoZero, msg::kNativeTemposZeroRead, "50, 90", "400000, 300000", 78},
    };
    for (const Row& row : rows) {
        WriteFile(Path("song.Z5N"), row.song);
        WriteFile(Path("song.Z3N"), row.song);
        for (const ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
            SCOPED_TRACE(std::string(row.what) + ", chip mode " + std::to_string(chip::NumberOf(mode)));
            NewDocument(mode);
            services.app.messages.clear();
            services.app.messageIds.clear();
            const bool zr12 = chip::IsZr12(mode);
            const int refusal = zr12 ? row.zr12Refusal : row.zr35Message == msg::kOpenSmpteTiming ? row.zr35Message : 0;
            const int result = doc->OnOpenDocument(Path(NativeName(mode)));
            std::vector<int> timingIds;
            for (const auto& m : services.app.messages) {
                if (m.id != msg::kOpenSmpteTiming && m.id != msg::kNativeTickLengthZero &&
                    m.id != msg::kNativeTickLengthsZeroRead && m.id != msg::kNativeTempoZero &&
                    m.id != msg::kNativeTemposZeroRead && m.id != msg::kOpenFileIllegalFormat)
                    continue;
                timingIds.push_back(m.id);
                if (!row.at.empty()) {
                    ASSERT_FALSE(m.args.empty());
                    const bool read = m.id == msg::kNativeTickLengthsZeroRead || m.id == msg::kNativeTemposZeroRead;
                    // A refusal names the first tick.
                    EXPECT_EQ(m.args[0].isText ? m.args[0].text : std::to_string(m.args[0].number),
                              read ? row.at : row.at.substr(0, row.at.find(',')));
                    if (read) {
                        ASSERT_EQ(m.args.size(), 2u);
                        EXPECT_EQ(m.args[1].text, row.kept);
                    }
                }
            }
            if (refusal) {
                EXPECT_EQ(result, 0);
                // The reason alone: no "Illegal file format" after it.
                EXPECT_EQ(timingIds, std::vector<int>{refusal});
                EXPECT_TRUE(doc->GetMidiList().empty());
                continue;
            }
            ASSERT_EQ(result, 1);
            EXPECT_EQ(timingIds, zr12 || !row.zr35Message ? std::vector<int>{} : std::vector<int>{row.zr35Message});
            if (!zr12 && row.zr35Ms) {
                EXPECT_EQ(doc->TickToMs(100, 0), row.zr35Ms);
            }
        }
    }
}

TEST_F(DocumentLoadTest, TheDeviceImageSplitsIntoTunletParts)
{
    services.app.contentsClass = contents::kClass4;
    doc = std::make_unique<CZR1Doc>();
    ASSERT_EQ(doc->OnOpenDocument(SQ_EXAMPLE_SONG), 1);
    CByteStream parts[4];
    ASSERT_EQ(doc->MakeNativeImageForDevice(parts[0], parts[1], parts[2], parts[3], 0), 1);
    // The load gave part 1 to the first four channels with notes.
    EXPECT_GT(parts[0].GetSize(), 14);
    const Bytes head(parts[0].GetData(), parts[0].GetData() + 4);
    EXPECT_EQ(head, (Bytes{'M', 'T', 'h', 'd'}));
}
