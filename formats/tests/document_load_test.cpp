// The document's loads and native song files end to end: the real tool SMF
// codec, the SMF folder and the SMF converter libraries of the program
// folder.
#include "core/tests/support/fake_app_services.h"
#include "core/tests/support/fake_gv_services.h"
#include "core/tests/support/smf_test_bytes.h"
#include "core/chunks/wave_item.h"
#include "core/document/zr1_doc.h"
#include "formats/document_io.h"
#include "formats/smf_event_merge.h"
#include "formats/tool_smf_codec_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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
        doc->GetMidiList().insert(place, new CMidiEvent(960, 960, 3, mark, 1));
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
    add(doc->GetMidiListPCM(), 0, {0xBF, 0x00, 125}, 0, 0);
    add(doc->GetMidiListPCM(), 0, {0xBF, 0x20, 0}, 0, 0);
    add(doc->GetMidiListPCM(), 0, {0xCF, 0x00}, 0, 0);
    add(doc->GetMidiListPCM(), 480, {0x9F, 0x00, 100}, 900, 0);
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
