// The output image builders through the document's MakeOrvaImages: the
// ZR-1 and ZR-2 ORVA files written in process (checksum, chunks, both
// readers), the converter types, flags and capacities of chip modes 3 and 5
// against fake converter libraries, the user's Cancel, Tunlet parts, the
// melody report, and a Tunlet song through the real ORVA/Tunlet library.
#include "formats/output_image_builders.h"

#include "formats/cnv_interface.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/orva_chunk.h"
#include "core/document/zr1_doc.h"
#include "core/tests/support/smf_test_bytes.h"
#include "fake_app_services.h"
#include "fake_image_converter.h"
#include "formats/cnv_library.h"
#include "formats/orva_crc.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/tests/orva_reader_test_support.h"
#include "formats/tool_smf_codec.h"
#include "formats/zr1_song_image.h"
#include "platform/dynamic_library.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kFakeDir = SQ_FAKE_IMAGE_CNV_DIR;
const std::string kProgramDir = SQ_PROGRAM_DIR;

// Points the library search at another folder for the lifetime of the object.
class ScopedProgramDir {
public:
    explicit ScopedProgramDir(const std::string& dir)
    {
        if (const char* old = std::getenv("SONQUILL_BIN_DIR")) m_old = old;
        setenv("SONQUILL_BIN_DIR", dir.c_str(), 1);
    }
    ~ScopedProgramDir()
    {
        if (m_old)
            setenv("SONQUILL_BIN_DIR", m_old->c_str(), 1);
        else
            unsetenv("SONQUILL_BIN_DIR");
    }

private:
    std::optional<std::string> m_old;
};

// Holds a fake library open (so its state outlives the binding's loads) with
// a fresh script: every call writes `count` bytes.
class FakeImageLibrary {
public:
    explicit FakeImageLibrary(const std::string& name, uint32_t count = 6) : m_lib(kFakeDir + name + ".so")
    {
        const auto stateFn = m_lib.Function<FakeImageCnvStateFn>(FAKE_IMAGE_CNV_STATE_ENTRY);
        if (!stateFn) throw std::runtime_error("fake image converter not built: " + name);
        state = stateFn();
        *state = FakeImageCnvState{};
        state->outputCount = count;
    }
    FakeImageCnvState* state = nullptr;

private:
    platform::DynamicLibrary m_lib;
};

class ScopedBuilders {
public:
    ScopedBuilders() { InstallOutputImageBuilderSet(true); }
    ~ScopedBuilders() { InstallOutputImageBuilderSet(false); }
};

Bytes Of(CByteStream* s) { return s && s->GetSize() ? Bytes(s->GetData(), s->GetData() + s->GetSize()) : Bytes{}; }

bool ChecksumHolds(const Bytes& file)
{
    if (file.size() < 10) return false;
    const uint16_t crc = crc16_orva(int(file.size() - 2), file.data());
    return file[file.size() - 2] == uint8_t(crc >> 8) && file[file.size() - 1] == uint8_t(crc);
}

std::string IdText(uint32_t id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(id >> shift);
        s += c >= 32 && c < 127 ? std::string(1, c) : std::to_string(int(uint8_t(c)));
    }
    return s;
}

// The chunks of a body, read with the chunk model: "ID(size)" each.
std::vector<std::string> Chunks(const Bytes& body, size_t from = 0)
{
    std::vector<std::string> ids;
    CByteStream stream(body.data() + from, int(body.size() - from));
    while (stream.GetRemaining() >= 8) {
        sq::COrvaChunk chunk(stream);
        ids.push_back(IdText(chunk.GetId()));
    }
    EXPECT_EQ(stream.GetRemaining(), 0);
    return ids;
}

// The "MMMD" chunk of a file read back with the chunk model, its checksum
// left out; and the bodies of its children by id.
struct ParsedFile {
    std::vector<std::string> ids;
    std::vector<Bytes> bodies;
    Bytes Body(const std::string& id) const
    {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return bodies[i];
        return {};
    }
};
ParsedFile Parse(const Bytes& file)
{
    ParsedFile parsed;
    CByteStream stream(file.data(), int(file.size()));
    sq::COrvaChunk root(stream);
    EXPECT_EQ(IdText(root.GetId()), "MMMD");
    EXPECT_TRUE(stream.IsAtEnd());
    // The size counts the two checksum bytes.
    CByteStream body(root.GetData(), int(root.GetSize() - 2));
    while (body.GetRemaining() >= 8) {
        sq::COrvaChunk child(body);
        parsed.ids.push_back(IdText(child.GetId()));
        parsed.bodies.emplace_back(child.GetData(), child.GetData() + child.GetSize());
    }
    EXPECT_EQ(body.GetRemaining(), 0);
    return parsed;
}

struct BuildersTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedBuilders builders;
    std::unique_ptr<CZR1Doc> doc;
    CFmVoiceBank bankA;
    CFmVoiceBank bankB;

    void NewDoc(ChipMode chipMode, ContentsClass contentsClass)
    {
        services.app.zrMode = chipMode;
        services.app.contentsClass = contentsClass;
        services.app.installedContentsClass = contentsClass;
        doc = std::make_unique<CZR1Doc>();
        doc->SetChipMode(chipMode);
        doc->SetLoading(0);
    }
    // A new document of contents class 2 as a load finds it: no channel set
    // up yet.
    void NewDocAsLoaded(ChipMode chipMode)
    {
        NewDoc(chipMode, contents::kClass2);
        for (int ch = 0; ch < 16; ++ch) {
            doc->GetSetup().SetChannelBankMSB(ch, 255);
            doc->GetSetup().SetChannelBankLSB(ch, 255);
            doc->GetSetup().SetChannelProgram(ch, 255);
            doc->GetSetup().SetChannelVolume(ch, 255);
        }
    }
    void Add(uint32_t tick, Bytes bytes, uint32_t end = 0, int mark = 0)
    {
        doc->EditMidiList().push_back(new CMidiEvent(tick, end, uint32_t(bytes.size()), bytes.data(), mark));
    }
    // A few notes on channels 0 and 1 (and the rest of `channels`).
    void SmallSong(int channels = 2)
    {
        for (int ch = 0; ch < channels; ++ch) {
            Add(0, {uint8_t(0xB0 | ch), 0x07, 100});
            Add(uint32_t(ch * 120), {uint8_t(0x90 | ch), uint8_t(60 + 4 * ch), 100}, uint32_t(ch * 120 + 480));
            Add(uint32_t(960 + ch * 120), {uint8_t(0x90 | ch), uint8_t(62 + 4 * ch), 100}, uint32_t(ch * 120 + 1440));
            doc->SetChannelHasNotes(ch, 1);
        }
    }
    // Channel 1 plays user voice 0x7C/0/0, a PCM voice with a wave of
    // `waveBytes` bytes.
    void PlayPcmVoice(std::size_t waveBytes)
    {
        Add(0, {0xB0, 0x00, 0x7C});
        Add(0, {0xB0, 0x20, 0x00});
        Add(0, {0xC0, 0x00});
        SmallSong(1);
        CVoiceItem voice;
        voice.SetBankMSB(0x7C);
        voice.SetBankLSB(0);
        voice.SetProgram(0);
        voice.SetKind(1);
        voice.SetRomWave(0);
        voice.SetWaveId(1);
        voice.SetSamplingRate(8000);
        const std::vector<uint8_t> wave(waveBytes, 0x40);
        voice.SetWaveData(wave.data(), uint32_t(wave.size()));
        CVoiceAssignMap& vam = doc->GetVoiceAssignMap();
        vam.SetBankMSB(0, 0x7C);
        vam.SetBankLSB(0, 0);
        vam.SetProgram(0, 0);
        vam.SetVoiceItem(0, voice);
        doc->SetChannelUse(0, 0);
    }
    int Make(const COrvaBuildOptions& options = COrvaBuildOptions()) { return doc->MakeOrvaImages(options); }
    Bytes Image(int i = 0) { return Of(doc->GetOutputImage(i)); }
    std::vector<FakeAppServices::Report> Reports(const char* kind)
    {
        std::vector<FakeAppServices::Report> out;
        for (const auto& r : services.app.reports)
            if (std::string(r.kind) == kind) out.push_back(r);
        return out;
    }
};

} // namespace

TEST_F(BuildersTest, Zr1SongIsAnOrvaFileThatBothReadersCompile)
{
    NewDoc(chip::kZr1, contents::kClass2);
    doc->SetTimebaseMs(20);
    SmallSong();
    Add(600, {0xFF, 0x06, 0x03, 'Q', '0', '9'}, 600, 9);
    ASSERT_EQ(Make(), 1);
    const Bytes file = Image();
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'M', 'M', 'M', 'D'}));
    EXPECT_TRUE(ChecksumHolds(file));
    EXPECT_EQ(doc->GetOutputImage(1)->GetSize(), 0);

    const ParsedFile parsed = Parse(file);
    EXPECT_EQ(parsed.ids, (std::vector<std::string>{"CNTI", "MTR0"}));
    const Bytes track = parsed.Body("MTR0");
    ASSERT_GE(track.size(), 6u);
    EXPECT_EQ(Bytes(track.begin(), track.begin() + 6), (Bytes{0, 0, 0x11, 0x11, 0, 0}));
    EXPECT_EQ(Chunks(track, 6), (std::vector<std::string>{"Mtsu", "MspI", "Mtsq"}));

    orva_test::SetBankVoice(bankA, 0, 0x21);
    orva_test::SetBankVoice(bankB, 0, 0x21);
    const auto runA = orva_test::RunReader<COrvaEventReader>(file, bankA, bankB);
    EXPECT_EQ(runA.code, 0);
    EXPECT_FALSE(orva_test::NoteBytes(runA.image).empty());
    const auto runB = orva_test::RunReader<COrvaEventReaderEx>(file, bankA, bankB);
    EXPECT_EQ(runB.code, 0);
    EXPECT_FALSE(orva_test::NoteBytes(runB.image).empty());
}

TEST_F(BuildersTest, Zr1SetupChunkFollowsTheFmmMode)
{
    NewDoc(chip::kZr1, contents::kClass3);
    SmallSong();
    services.frame.fmmMode = 1;
    ASSERT_EQ(Make(), 1);
    EXPECT_EQ(Chunks(Parse(Image()).Body("MTR0"), 6), (std::vector<std::string>{"Mtsq"}));
}

TEST_F(BuildersTest, Zr2SongHasFourScoreTracksAndTheAudioTrack)
{
    NewDoc(chip::kZr2, contents::kClass2);
    SmallSong(6);
    doc->EditMidiListPCM().push_back(new CMidiEvent(0, 480, 3, Bytes{0x90, 0x01, 100}.data(), 0));
    CWaveItem wave;
    const uint8_t samples[] = {1, 2, 3, 4};
    wave.SetData(samples, sizeof samples);
    doc->GetStreamPcmSlots().SetSlotWave(2, wave);
    ASSERT_EQ(Make(), 1);
    const Bytes file = Image();
    EXPECT_TRUE(ChecksumHolds(file));
    const ParsedFile parsed = Parse(file);
    EXPECT_EQ(parsed.ids, (std::vector<std::string>{"CNTI", "MTR1", "MTR2", "MTR3", "MTR4", "ATR0"}));
    EXPECT_EQ(Chunks(parsed.Body("MTR1"), 6), (std::vector<std::string>{"Mtsu", "Mtsq"}));
    EXPECT_EQ(Chunks(parsed.Body("MTR2"), 6), (std::vector<std::string>{"Mtsq"}));
    // Channels 4 and 5 play in track 2: its sequence holds notes of slots 0
    // and 1, track 3 none.
    const Bytes audio = parsed.Body("ATR0");
    EXPECT_EQ(Chunks(audio, 6), (std::vector<std::string>{"Atsq", "Awa1"}));
    EXPECT_GT(Parse(file).Body("MTR2").size(), Parse(file).Body("MTR3").size());

    // Without stream-PCM events there is no audio track.
    NewDoc(chip::kZr2, contents::kClass2);
    SmallSong();
    ASSERT_EQ(Make(), 1);
    EXPECT_EQ(Parse(Image()).ids, (std::vector<std::string>{"CNTI", "MTR1", "MTR2", "MTR3", "MTR4"}));
}

namespace {

// The body of a track's sub-chunk, its head of `from` bytes skipped.
Bytes SubChunkBody(const Bytes& body, size_t from, const std::string& id)
{
    CByteStream stream(body.data() + from, int(body.size() - from));
    while (stream.GetRemaining() >= 8) {
        sq::COrvaChunk chunk(stream);
        if (IdText(chunk.GetId()) == id) return Bytes(chunk.GetData(), chunk.GetData() + chunk.GetSize());
    }
    return {};
}

} // namespace

TEST_F(BuildersTest, Zr2KeepsANoteShorterThanA24thAndLeavesOutOneOfNoLength)
{
    // At 120 quarter notes a minute and division 480: a quarter note, then a
    // note of 15 ticks (16 ms, less than a 24th of a quarter) and a note on
    // and off at one tick (the load drops it).
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                                         {0, {0x90, 60, 100}},
                                                         {480, {0x80, 60, 0}},
                                                         {960, {0x90, 67, 100}},
                                                         {975, {0x80, 67, 0}},
                                                         {1440, {0x90, 64, 100}},
                                                         {1440, {0x80, 64, 0}}})},
                                     480, 0);
    NewDoc(chip::kZr2, contents::kClass2);
    ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
    // What the load does next: the table tempo below 120, 4 ms steps.
    doc->QuantizeTempoForTimebase(doc->GetTempo(), 24);
    doc->SetTimebaseMs(4);
    ASSERT_EQ(doc->GetTempo(), 115);
    ASSERT_EQ(Make(), 1);
    const Bytes sequence = SubChunkBody(Parse(Image()).Body("MTR1"), 6, "Mtsq");
    // In steps of 4 ms: note 60 for 130 steps; 261 steps later note 67 for
    // a 24th of a quarter, 5 steps (130 / 24); nothing after it.
    const Bytes tail = {0x00, 0x1C, 0x80, 0x02, 0x81, 0x05, 0x27, 0x05, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(sequence.size(), tail.size());
    EXPECT_EQ(Bytes(sequence.end() - std::ptrdiff_t(tail.size()), sequence.end()), tail);

    // The load drops the note of no length; the play image, built from the
    // list as it stands, leaves one out too (its end is a tick, not a step,
    // and must not make it a long note).
    Add(1440, {0x90, 64, 100}, 1440);
    COutputChannelBlock block{};
    doc->GetSetupBlock(block.data(), 1);
    CByteStream image;
    ASSERT_EQ(COutputImageBuilders::BuildOrvaImageZR2(*doc, image, block), 1);
    const Bytes played = SubChunkBody(Parse(Of(&image)).Body("MTR1"), 6, "Mtsq");
    ASSERT_GE(played.size(), tail.size());
    EXPECT_EQ(Bytes(played.end() - std::ptrdiff_t(tail.size()), played.end()), tail);
}

TEST_F(BuildersTest, SongWithoutNotesBuildsNothingAndSaysNothing)
{
    ScopedProgramDir dir(kFakeDir);
    for (ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
        for (ContentsClass contentsClass : {contents::kClass1, contents::kClass2, contents::kClass4}) {
            NewDoc(mode, contentsClass);
            Add(0, {0xB0, 0x07, 100});
            EXPECT_EQ(Make(), 0) << mode << "/" << contentsClass;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(Image(i).size(), 0u);
        }
    }
    EXPECT_TRUE(services.app.messageIds.empty());
    EXPECT_TRUE(services.app.texts.empty());
    EXPECT_TRUE(services.app.reports.empty());
}

TEST_F(BuildersTest, OrvaConverterTypesFlagsAndCapacity)
{
    ScopedProgramDir dir(kFakeDir);
    struct Case {
        ChipMode mode;
        ContentsClass contentsClass;
        int modeSetting, timebase, compress;
        bool gv;
        int gvType;
        const char* library;
        int type;
        uint32_t flags;
    };
    const Case cases[] = {
        {chip::kZr3, contents::kClass2, 0, 4, 0, false, 0, "CnvZR3Orva_SW", 8, 0x20 | 0x01},
        {chip::kZr3, contents::kClass3, 1, 5, 1, true, 2, "CnvZR3Orva_SW", 8, 0x30 | 0x80 | 0x03},  // GV only in chip mode 5
        {chip::kZr3, contents::kClass5, 2, 10, 0, false, 0, "CnvZR3Orva_SW", 21, 0x40 | 0x0B | CNV_FLAG_CLASS5},
        {chip::kZr5, contents::kClass8, 0, 20, 1, false, 0, "CnvZR5Orva_SW", 25, 0x50 | 0x80 | 0x01},
        {chip::kZr5, contents::kClass2, 0, 1, 0, true, 1, "CnvZR5Orva_SW", 25, 0x20 | 0x01 | CNV_FLAG_GV | 0x1000},
        {chip::kZr5, contents::kClass5, 1, 7, 0, true, 2, "CnvZR5Orva_SW", 33, 0x20 | 0x03 | CNV_FLAG_CLASS5 | CNV_FLAG_GV | 0x2000},
    };
    for (const Case& c : cases) {
        NewDoc(c.mode, c.contentsClass);
        SmallSong();
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.modeSetting;
        services.app.profile["Setting/GVType"] = c.gvType;
        services.app.gvOn = c.gv;
        services.app.reports.clear();
        FakeImageLibrary fake(c.library, 6);
        COrvaBuildOptions options;
        options.timebase = c.timebase;
        options.compress = c.compress;
        ASSERT_EQ(Make(options), 1) << c.mode << "/" << c.contentsClass;
        ASSERT_EQ(fake.state->callCount, 1);
        EXPECT_EQ(fake.state->calls[0].flags, c.flags) << c.mode << "/" << c.contentsClass;
        EXPECT_GT(fake.state->calls[0].inputLength, 0u);
        EXPECT_EQ(fake.state->calls[0].outputSize, 2 * fake.state->calls[0].inputLength);
        EXPECT_EQ(Image(), (Bytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
        EXPECT_EQ(doc->GetOutputSize(), 6);
        const auto warnings = Reports("warnings");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].converterType, c.type);
        EXPECT_EQ(warnings[0].flags, c.flags);
        EXPECT_EQ(doc->GetReportFlag(), 0);
    }

    // Class 4 is a Tunlet save, but the ORVA builder knows its types too.
    uint32_t classFlag = 1;
    EXPECT_EQ(COutputImageBuilders::OrvaConverterType(chip::kZr3, contents::kClass4, &classFlag), 20);
    EXPECT_EQ(classFlag, 0u);
    EXPECT_EQ(COutputImageBuilders::OrvaConverterType(chip::kZr5, contents::kClass4, &classFlag), 29);
}

TEST_F(BuildersTest, CancelAtTheImageWarningsStopsSilently)
{
    ScopedProgramDir dir(kFakeDir);
    NewDoc(chip::kZr5, contents::kClass2);
    SmallSong();
    FakeImageLibrary fake("CnvZR5Orva_SW");
    services.app.contentAnswer = false;
    EXPECT_EQ(Make(), 0);
    EXPECT_EQ(doc->GetReportFlag(), 1);
    EXPECT_EQ(Image().size(), 0u);
    EXPECT_EQ(fake.state->callCount, 0);
    EXPECT_TRUE(Reports("error").empty());
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(BuildersTest, OrvaWarningsRefusedOrFailedConversionLeaveNoImage)
{
    ScopedProgramDir dir(kFakeDir);
    NewDoc(chip::kZr3, contents::kClass3);
    SmallSong();
    {
        // In batch mode the warnings answer 0: nothing is kept.
        FakeImageLibrary fake("CnvZR3Orva_SW");
        fake.state->flagsOr = CNV_WARN_NOTES_TIED;
        services.app.converterWarningsAnswer = 0;
        EXPECT_EQ(Make(), 0);
        EXPECT_EQ(fake.state->callCount, 1);
        EXPECT_EQ(Image().size(), 0u);
        EXPECT_EQ(doc->GetReportFlag(), 0);
    }
    {
        FakeImageLibrary fake("CnvZR3Orva_SW");
        fake.state->results[0] = CNV_ERR_TOO_MANY_VOICES;
        services.app.reports.clear();
        EXPECT_EQ(Make(), 0);
        const auto errors = Reports("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].converterType, 8);
        EXPECT_EQ(errors[0].result, CNV_ERR_TOO_MANY_VOICES);
        EXPECT_EQ(Image().size(), 0u);
    }
    {
        // A library that claims more than its output block held.
        FakeImageLibrary fake("CnvZR3Orva_SW");
        fake.state->results[0] = 0x7FFFFFF0;
        services.app.reports.clear();
        EXPECT_EQ(Make(), 0);
        EXPECT_EQ(Reports("error").size(), 1u);
    }
    // A missing library: the binding answers 0 and the error report is asked
    // (it shows nothing for 0).
    services.app.reports.clear();
    ScopedProgramDir empty(kFakeDir + "none/");
    EXPECT_EQ(Make(), 0);
    const auto errors = Reports("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].result, 0u);
}

TEST_F(BuildersTest, TunletPartsConvertOneByOne)
{
    ScopedProgramDir dir(kFakeDir);
    NewDoc(chip::kZr5, contents::kClass4);
    SmallSong(3);
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);  // the parts choose their voices from it
    ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
    ASSERT_EQ(doc->SetChannelPart(1, 2, 0), 1);
    ASSERT_EQ(doc->SetChannelPart(2, 3, 0), 1);
    services.app.profile["Setting/ZR-3_ModeSetting"] = 1;

    {
        FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
        fake.state->flagsOr = 0x00100000;
        COrvaBuildOptions options;
        options.compress = 1;
        ASSERT_EQ(Make(options), 1);
        ASSERT_EQ(fake.state->callCount, 3);  // part 4 holds no channel
        for (int i = 0; i < 3; ++i) {
            // One flags word for all parts: what the earlier calls left stays.
            EXPECT_EQ(fake.state->calls[i].flags, (0x50u | 0x80 | 0x03) | (i ? 0x00100000u : 0)) << i;
            EXPECT_EQ(fake.state->calls[i].outputSize, 2 * fake.state->calls[i].inputLength);
            EXPECT_EQ(Image(i), (Bytes{uint8_t(0x10 * (i + 1)), uint8_t(0x10 * (i + 1) + 1), uint8_t(0x10 * (i + 1) + 2),
                                       uint8_t(0x10 * (i + 1) + 3), uint8_t(0x10 * (i + 1) + 4)}));
        }
        EXPECT_EQ(Image(3).size(), 0u);
        EXPECT_EQ(doc->GetOutputSize(), 15);
        const auto warnings = Reports("warnings");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].converterType, 29);
    }
    {
        // Part 3 fails: the builder keeps parts 1 and 2, the document's
        // build drops the whole result.
        FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
        fake.state->results[2] = CNV_ERR_ILLEGAL_FORMAT;
        services.app.reports.clear();
        CByteStream a, b, c, d;
        EXPECT_EQ(COutputImageBuilders::BuildTunletImageZR3(*doc, {&a, &b, &c, &d}, COrvaBuildOptions()), 0);
        EXPECT_EQ(a.GetSize(), 5);
        EXPECT_EQ(b.GetSize(), 5);
        EXPECT_EQ(c.GetSize(), 0);
        EXPECT_EQ(doc->GetOutputSize(), 10);
        const auto errors = Reports("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].result, CNV_ERR_ILLEGAL_FORMAT);

        fake.state->callCount = 0;
        EXPECT_EQ(Make(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Image(i).size(), 0u) << i;
        EXPECT_EQ(doc->GetOutputSize(), 10);
    }
}

// A channel in a further part goes into that part's file; a channel that no
// part holds goes into none, and its notes are named once, with their keys.
// Every channel that no Tunlet part holds is named in one box, with its
// notes' count and keys (one note said as one).
TEST_F(BuildersTest, NotesOfTheChannelsInNoPartAreNamedInOneBox)
{
    ScopedProgramDir dir(kFakeDir);
    NewDoc(chip::kZr5, contents::kClass4);
    SmallSong(4);
    Add(0, {0x94, 76, 100}, 480);
    // In time order, as a song holds its events: the image is written in
    // list order, and a note listed after a later one would start and end
    // at that one's tick, a note without length the library does not play.
    doc->EditMidiList().sort([](const CMidiEvent* a, const CMidiEvent* b) { return a->m_tick < b->m_tick; });
    doc->SetChannelHasNotes(4, 1);
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
    ASSERT_EQ(doc->SetChannelPart(1, 2, 0), 1);
    FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
    services.app.messages.clear();
    ASSERT_EQ(Make(), 1);
    EXPECT_EQ(fake.state->callCount, 2);
    // (The volumes of channels 1 and 2 are named by a message of their own.)
    std::vector<FakeAppServices::Message> notes;
    for (const auto& m : services.app.messages)
        if (m.id != msg::kTunletControllersLeftOut) notes.push_back(m);
    ASSERT_EQ(notes.size(), 1u);
    const auto& named = notes[0];
    EXPECT_EQ(named.id, msg::kChannelInNoPart);
    ASSERT_EQ(named.args.size(), 1u);
    EXPECT_EQ(named.args[0].text, "#7421 3 2 68, 70\n#7421 4 2 72, 74\n#7422 5 76");
}

// Of a channel's messages other than notes and program changes a Tunlet
// file holds the bank selects of its voices, modulation, pan, expression,
// pitch bends and bend ranges of 0 to 24 semitones, and in chip mode ZR-5
// the velocities. The rest is named once per kind, for the channels its
// parts hold: the controllers with their numbers, the pressure, and in chip
// mode ZR-3, which plays every note at velocity 100, the velocities of the
// notes it writes of each channel with a note of another velocity. A
// channel no part holds is named by its notes only.
TEST_F(BuildersTest, WhatATunletFileDoesNotHoldIsNamedForTheChannelsItsPartsHold)
{
    ScopedProgramDir dir(kFakeDir);
    const int kinds[] = {msg::kTunletControllersLeftOut, msg::kZr35PressureLeftOut, msg::kZr3TunletVelocities};
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(mode)));
        NewDoc(mode, contents::kClass4);
        // Channel 1, which the part holds: volumes and a sustain pedal; the
        // controllers the file holds and a bend range it holds; a
        // non-registered parameter; pressure; a note of velocity 1 that the
        // chord at its tick leaves out; a bend range above 24.
        for (const Bytes& b : std::vector<Bytes>{{0xB0, 7, 100}, {0xB0, 64, 0}, {0xB0, 1, 20}, {0xB0, 10, 64},
                                                 {0xB0, 11, 100}, {0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12},
                                                 {0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 3}, {0xB0, 38, 0},
                                                 {0xE0, 0, 0x50}})
            Add(0, b);
        Add(0, {0x90, 60, 20}, 240);
        Add(240, {0xD0, 30});
        Add(480, {0x90, 62, 1}, 720);
        Add(480, {0x90, 64, 120}, 720);
        Add(600, {0xB0, 101, 0});
        Add(600, {0xB0, 100, 0});
        Add(600, {0xB0, 6, 30});
        Add(700, {0xB0, 7, 80});
        Add(700, {0xE0, 0, 0x40});
        // Channel 5, which no part holds.
        Add(0, {0xB4, 7, 100});
        Add(0, {0xD4, 3});
        Add(0, {0x94, 60, 20}, 240);
        Add(240, {0x94, 62, 120}, 480);
        doc->EditMidiList().sort([](const CMidiEvent* a, const CMidiEvent* b) { return a->m_tick < b->m_tick; });
        doc->SetChannelHasNotes(0, 1);
        doc->SetChannelHasNotes(4, 1);
        ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
        ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
        FakeImageLibrary fake(mode == chip::kZr3 ? "CnvZR3OrvaTunlet_SW" : "CnvZR5OrvaTunlet_SW", 5);
        services.app.messages.clear();
        ASSERT_EQ(Make(), 1);
        std::vector<std::pair<int, std::string>> said;
        for (const auto& m : services.app.messages)
            if (std::find(std::begin(kinds), std::end(kinds), m.id) != std::end(kinds))
                said.push_back({m.id, (m.args.size() > 1 ? std::to_string(m.args[0].number) + " " : "") + m.args.back().text});
        std::vector<std::pair<int, std::string>> expected = {
            {msg::kTunletControllersLeftOut, "#7444 1 10 6, 7, 38, 64, 98, 99, 100, 101"},
            {msg::kZr35PressureLeftOut, "#7447 1"}};
        if (mode == chip::kZr3) expected.push_back({msg::kZr3TunletVelocities, "100 #7564 1 20 120"});
        EXPECT_EQ(said, expected);
    }
}

// A Tunlet part whose voices overflow its RAM refuses the ".tnf" with one
// message that names the Tunlet file: nothing native was asked for, so no
// message names a native file.
TEST_F(BuildersTest, ATunletPartOverRamRefusesTheTunletFileWithOneMessage)
{
    ScopedProgramDir dir(kFakeDir);
    NewDoc(chip::kZr5, contents::kClass4);
    // A wave alone needs more than a part's RAM.
    PlayPcmVoice(2000);
    ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
    doc->GetVoiceAssignMap().SetPartSelection(0, 0, 1);
    FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
    services.app.messages.clear();
    EXPECT_EQ(Make(), 0);
    ASSERT_EQ(services.app.messages.size(), 1u);
    EXPECT_EQ(services.app.messages[0].id, msg::kSaveTunletRam);
    EXPECT_EQ(fake.state->callCount, 0) << "nothing is converted";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Image(i).size(), 0u) << i;
}

// A song whose voices need more RAM than the handset has refuses the ".mmf"
// or ".mld" the user saves with one message naming that file, with the
// song's total: the native image is only a step of the build.
TEST_F(BuildersTest, ASongOverRamRefusesTheFileSavedWithOneMessage)
{
    ScopedProgramDir dir(kFakeDir);
    const struct {
        ChipMode mode;
        ContentsClass contentsClass;
        const char* library;
        int message;
    } cases[] = {
        {chip::kZr3, contents::kClass2, "CnvZR3Orva_SW", msg::kSaveOrvaRamTotal}, {chip::kZr5, contents::kClass2, "CnvZR5Orva_SW", msg::kSaveOrvaRamTotal},
        {chip::kZr3, contents::kClass1, "CnvZR3MFi", msg::kSaveMldRamTotal},      {chip::kZr5, contents::kClass7, "CnvZR5MFi", msg::kSaveMldRamTotal},
    };
    for (const auto& c : cases) {
        const std::string where = std::to_string(chip::NumberOf(c.mode)) + "/" + std::to_string(contents::NumberOf(c.contentsClass));
        NewDoc(c.mode, c.contentsClass);
        PlayPcmVoice(9000);
        FakeImageLibrary fake(c.library, 5);
        services.app.messages.clear();
        EXPECT_EQ(Make(), 0) << where;
        ASSERT_EQ(services.app.messages.size(), 1u) << where;
        EXPECT_EQ(services.app.messages[0].id, c.message) << where;
        ASSERT_EQ(services.app.messages[0].args.size(), 1u) << where;
        EXPECT_GT(services.app.messages[0].args[0].number, 8192) << where << ": the song's RAM total";
        EXPECT_EQ(fake.state->callCount, 0) << where << ": nothing is converted";
        EXPECT_EQ(Image().size(), 0u) << where;
    }
}

TEST_F(BuildersTest, TunletInChipModesOneAndTwoGetsNoOutputBlock)
{
    ScopedProgramDir dir(kFakeDir);
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        NewDoc(mode, contents::kClass4);
        SmallSong();
        ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
        FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
        services.app.reports.clear();
        CByteStream a, b, c, d;
        ASSERT_EQ(COutputImageBuilders::BuildTunletImageZR3(*doc, {&a, &b, &c, &d}, COrvaBuildOptions()), 0);
        ASSERT_GE(fake.state->callCount, 1) << mode;
        EXPECT_EQ(fake.state->calls[0].outputSize, 0u);
        EXPECT_EQ(fake.state->calls[0].outputNull, 1);
        const auto errors = Reports("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].result, CNV_ERR_OUTPUT_OVERFLOW);
    }
}

TEST_F(BuildersTest, ATunletSaveOfChipModesOneAndTwoSaysOnlyThatTheModeWritesNone)
{
    ScopedProgramDir dir(kFakeDir);
    for (ChipMode mode : {chip::kZr1, chip::kZr2}) {
        NewDoc(mode, contents::kClass4);
        SmallSong();
        FakeImageLibrary fake("CnvZR5OrvaTunlet_SW", 5);
        services.app.messageIds.clear();
        services.app.reports.clear();
        EXPECT_EQ(Make(), 0) << mode;
        EXPECT_EQ(services.app.messageIds, std::vector<int>{msg::kSaveTunletZr12}) << mode;
        EXPECT_TRUE(services.app.reports.empty()) << mode;
        EXPECT_EQ(fake.state->callCount, 0) << mode;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Image(i).size(), 0u) << mode;
    }
}

TEST_F(BuildersTest, MelodyConverterTypesByMaker)
{
    struct Row {
        ChipMode mode;
        ContentsClass contentsClass;
        int types[6];  // makers 1 to 5, then another maker
    };
    const Row rows[] = {
        {chip::kZr3, contents::kClass1, {10, 11, 12, 13, 11, 10}}, {chip::kZr3, contents::kClass7, {10, 11, 12, 13, 11, 10}}, {chip::kZr3, contents::kClass6, {17, 18, 10, 19, 10, 10}},
        {chip::kZr3, contents::kClass2, {10, 10, 10, 10, 10, 10}}, {chip::kZr5, contents::kClass1, {26, 27, 26, 28, 36, 26}}, {chip::kZr5, contents::kClass7, {26, 27, 26, 28, 36, 26}},
        {chip::kZr5, contents::kClass6, {30, 31, 26, 32, 31, 26}}, {chip::kZr5, contents::kClass9, {26, 26, 26, 26, 26, 26}},
    };
    for (const Row& r : rows)
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(COutputImageBuilders::MobileConverterType(r.mode, r.contentsClass, m < 5 ? m + 1 : 9), r.types[m])
                << r.mode << "/" << r.contentsClass << " maker " << m + 1;
}

TEST_F(BuildersTest, MelodyBuildFlagsCapacityAndReport)
{
    ScopedProgramDir dir(kFakeDir);
    struct Case {
        ChipMode mode;
        ContentsClass contentsClass;
        int maker, mobileType, modeSetting;
        const char* library;
        int type;
        uint32_t flags;
        uint32_t reportResult;
        int expected;
        int message;  // 0: none
    };
    const Case cases[] = {
        {chip::kZr3, contents::kClass1, 1, 1, 0, "CnvZR3MFi", 10, 0x01 | CNV_MOBILE_TYPE_1, 0, 1, 0},
        {chip::kZr5, contents::kClass6, 3, 0, 2, "CnvZR5MFi", 26, 0x0B, 0, 1, 0},
        {chip::kZr5, contents::kClass7, 1, 3, 1, "CnvZR5MFi", 26, 0x03 | CNV_MOBILE_TYPE_2, 0, 1, 0},
        // Makers 2 and 5 of classes 1 and 7 fetch the conversion report.
        {chip::kZr5, contents::kClass1, 2, 1, 0, "CnvZR5MLD_N", 27, 0x01 | CNV_MOBILE_TYPE_1, 0, 1, 0},
        {chip::kZr5, contents::kClass1, 5, 2, 0, "CnvZR5MLD_SS", 36, 0x01 | CNV_MOBILE_TYPE_2, CNV_ERR_OUTPUT_OVERFLOW, 0, 7007},
        {chip::kZr5, contents::kClass7, 5, 1, 0, "CnvZR5MLD_SS", 36, 0x01 | CNV_MOBILE_TYPE_1, CNV_ERR_FAILED, 0, 7006},
    };
    for (const Case& c : cases) {
        NewDoc(c.mode, c.contentsClass);
        SmallSong();
        services.app.makerId = c.maker;
        services.app.profile["Setting/Mobile Type"] = c.mobileType;
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.modeSetting;
        services.app.messageIds.clear();
        services.app.reports.clear();
        FakeImageLibrary fake(c.library, 7);
        fake.state->reportResult = c.reportResult;
        const uint8_t report[4] = {0x12, 0x34, 0x56, 0x78};
        std::memcpy(fake.state->report, report, 4);

        CByteStream image;
        EXPECT_EQ(COutputImageBuilders::BuildMobileImageZR3(*doc, image, COrvaBuildOptions()), c.expected) << c.type;
        ASSERT_EQ(fake.state->callCount, 1) << c.type;
        EXPECT_EQ(fake.state->calls[0].flags, c.flags) << c.type;
        EXPECT_EQ(fake.state->calls[0].outputSize, 4 * fake.state->calls[0].inputLength);
        EXPECT_EQ(image.GetSize(), 7) << c.type;  // written, also when the report failed
        EXPECT_EQ(doc->GetOutputSize(), 7);
        const auto warnings = Reports("warnings");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].converterType, c.type);
        const bool asksReport = c.maker == 2 || c.maker == 5;
        EXPECT_EQ(fake.state->reportCalls, asksReport ? 1 : 0) << c.type;
        if (asksReport && c.reportResult == 0) {
            int32_t word = 0;
            std::memcpy(&word, report, 4);
            EXPECT_EQ(doc->GetConverterReportWord(), word);
        }
        if (c.message)
            EXPECT_EQ(services.app.messageIds, (std::vector<int>{c.message}));
        else
            EXPECT_TRUE(services.app.messageIds.empty());
    }
}

TEST_F(BuildersTest, TunletSongThroughTheOrvaTunletLibrary)
{
    ScopedProgramDir dir(kProgramDir);
    NewDoc(chip::kZr5, contents::kClass4);
    SmallSong();
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
    ASSERT_EQ(doc->SetChannelPart(1, 2, 0), 1);
    ASSERT_EQ(Make(), 1) << (services.app.reports.empty() ? 0u : services.app.reports.back().result);
    for (int part : {0, 1}) {
        const Bytes file = Image(part);
        ASSERT_GT(file.size(), 10u) << part;
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'M', 'M', 'M', 'D'})) << part;
        EXPECT_TRUE(ChecksumHolds(file)) << part;
    }
    EXPECT_EQ(Image(2).size(), 0u);
    EXPECT_EQ(doc->GetOutputSize(), int(Image(0).size() + Image(1).size()));
}

// A Tunlet song saved with a play range that starts inside it: the saved
// part holds the notes of the range, played with the voice chosen before
// the range, read back through the ORVA/Tunlet library and the tool SMF
// reader. A range without notes saves nothing and says why.
TEST_F(BuildersTest, ARangeSaveHoldsTheNotesOfTheRange)
{
    ScopedProgramDir dir(kProgramDir);
    NewDoc(chip::kZr5, contents::kClass4);
    Add(0, {0xC0, 0x05});
    Add(0, {0xB0, 0x07, 100});
    const int keys[4] = {60, 62, 64, 65};
    for (int i = 0; i < 4; ++i) Add(uint32_t(480 * i), {0x90, uint8_t(keys[i]), 100}, uint32_t(480 * i + 240));
    doc->SetChannelHasNotes(0, 1);
    ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
    ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
    ASSERT_EQ(doc->SetPlayRange(1, 900, 2000), 1);
    ASSERT_EQ(Make(), 1);
    Bytes file = Image(0);
    ASSERT_GT(file.size(), 10u);

    Bytes image(file.size() * 64 + 65536);
    CnvParam param{};
    param.input = file.data();
    param.inputLength = uint32_t(file.size());
    param.output = image.data();
    param.outputSize = uint32_t(image.size());
    CCnvLibrary library;
    const uint32_t r = library.Convert(&param, CNV_PARAM_SIZE, 29, CCnvLibrary::kFrom);
    ASSERT_TRUE(CNV_SUCCEEDED(r) && r > 0 && r <= image.size()) << std::hex << r;
    CToolSmfCodec codec;
    CByteStream stream(image.data(), int(r));
    uint32_t word = 0;
    ASSERT_EQ(codec.ConvertFromZR3Native(stream, &word, 1, 0), 1);
    std::vector<int> notes;
    std::vector<int> programs;
    CMidiItemListIter walk(codec.GetItemList());
    CMidiItem* item = nullptr;
    while (walk.Step(item)) {
        if ((item->GetByte(0) & 0xF0) == 0x90 && item->GetByte(2) != 0) notes.push_back(item->GetByte(1));
        if ((item->GetByte(0) & 0xF0) == 0xC0) programs.push_back(item->GetByte(1));
    }
    EXPECT_EQ(notes, (std::vector<int>{64, 65}));
    EXPECT_EQ(programs.size(), 1u);

    services.app.messageIds.clear();
    ASSERT_EQ(doc->SetPlayRange(1, 1800, 1900), 1);
    EXPECT_EQ(Make(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Image(i).size(), 0u) << i;
    EXPECT_EQ(services.app.messageIds, std::vector<int>{msg::kSaveRangeNoNotes});
}

namespace {

// A message's arguments as text: numbers and texts alike.
std::vector<std::string> ArgsText(const FakeAppServices::Message& m)
{
    std::vector<std::string> out;
    for (const MsgArg& a : m.args) out.push_back(a.isText ? a.text : std::to_string(a.number));
    return out;
}

std::vector<FakeAppServices::Message> MessagesOf(const FakeAppServices& app, std::initializer_list<int> ids)
{
    std::vector<FakeAppServices::Message> out;
    for (const auto& m : app.messages)
        if (std::find(ids.begin(), ids.end(), m.id) != ids.end()) out.push_back(m);
    return out;
}

} // namespace

TEST_F(BuildersTest, NotesOfAKeyStruckInOneStepOfTheFileAreNamedAsTiedOnce)
{
    // At division 480 a tick lasts about a millisecond: 60 for one tick and
    // 60 again a tick later start in one 4 ms step of the file, where the
    // second only lengthens the first; 64 follows alone.
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                                                         {0, {0x90, 60, 100}},
                                                         {1, {0x80, 60, 0}},
                                                         {1, {0x90, 60, 100}},
                                                         {200, {0x80, 60, 0}},
                                                         {400, {0x90, 64, 100}},
                                                         {500, {0x80, 64, 0}}})},
                                     480, 0);
    for (const ChipMode chipMode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE("chip mode " + std::to_string(chip::NumberOf(chipMode)));
        NewDoc(chipMode, contents::kClass2);
        ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
        doc->QuantizeTempoForTimebase(doc->GetTempo(), 24);
        doc->SetTimebaseMs(4);
        if (chipMode == chip::kZr2) {
            // A ZR-2 song's Stream PCM notes on channel 2 the same way: the
            // wave of slot 1 struck twice a tick apart.
            for (const uint32_t tick : {0u, 1u})
                doc->EditMidiListPCM().push_back(new CMidiEvent(tick, tick + 100, 3, Bytes{0x91, 0x01, 100}.data(), 0));
            CWaveItem wave;
            const uint8_t samples[] = {1, 2, 3, 4};
            wave.SetData(samples, sizeof samples);
            doc->GetStreamPcmSlots().SetSlotWave(1, wave);
        }
        services.app.messages.clear();
        // A save builds its image more than once: said once.
        ASSERT_EQ(Make(), 1);
        ASSERT_EQ(Make(), 1);
        const auto said = MessagesOf(services.app, {msg::kSmfNoteTiedOnKey, msg::kSmfNotesTiedOnKeys});
        ASSERT_EQ(said.size(), chipMode == chip::kZr2 ? 2u : 1u);
        EXPECT_EQ(said[0].id, msg::kSmfNoteTiedOnKey);
        EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{"1", "1", "60 (1)"}));
        if (chipMode == chip::kZr2) {
            EXPECT_EQ(ArgsText(said[1]), (std::vector<std::string>{"2", "1", "1 (1)"}));
        }
    }
}

TEST_F(BuildersTest, AZr1FileNamesEachNoteOfTheSongOfWhichItStrikesNoPiece)
{
    // Division 96 at 121 quarter notes a minute, where a ZR-1 image starts
    // notes on steps of 20.6 ms. Channel 1: 51 for 6 ticks struck with 48;
    // 60 that 47 interrupts, whose rest comes back at tick 384 together
    // with 52 for 6 ticks.
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0x90, 0xFC}},
                                                         {0, {0x90, 51, 100}},
                                                         {0, {0x90, 48, 100}},
                                                         {6, {0x80, 51, 0}},
                                                         {200, {0x80, 48, 0}},
                                                         {300, {0x90, 60, 100}},
                                                         {336, {0x90, 47, 100}},
                                                         {384, {0x80, 47, 0}},
                                                         {384, {0x90, 52, 100}},
                                                         {390, {0x80, 52, 0}},
                                                         {396, {0x80, 60, 0}}})},
                                     96, 0);
    NewDoc(chip::kZr1, contents::kClass2);
    ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
    doc->SetTimebaseMs(4);
    COutputChannelBlock block{};
    doc->GetSetupBlock(block.data(), 1);
    CByteStream orva;
    ASSERT_EQ(COutputImageBuilders::BuildOrvaImageZR1(*doc, orva, block), 1);
    orva_test::SetBankVoice(bankA, 0, 0x21);
    CByteStream image;
    std::string reason;
    std::vector<COrvaNoteOutcome> outcomes;
    ASSERT_EQ(CompileZr1SongImage(orva, bankA, bankB, image, reason, &outcomes), 1) << reason;
    const int tempoCode = image.GetData()[kZr1ImageTempo];
    auto say = [&] {
        services.app.messages.clear();
        SayZr1NotesNotStruck(*doc, outcomes, tempoCode);
        return MessagesOf(services.app, {msg::kZr1NoteNotStruck, msg::kZr1NotesNotStruck, msg::kSmfNoteTiedOnKey,
                                         msg::kSmfNotesTiedOnKeys});
    };
    // The image strikes neither 51 nor 52: the notes after them follow
    // within their steps.
    auto said = say();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, msg::kZr1NotesNotStruck);
    EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{"1", "2", "51, 52", "20.6"}));

    // Had it struck 52 and not the rest of 60, 60 would still be written in
    // its first piece: nothing to say.
    int64_t first60 = -1;
    for (const COrvaNoteOutcome& o : outcomes)
        if (o.note == 60 && (first60 < 0 || o.timeMs < first60)) first60 = o.timeMs;
    for (COrvaNoteOutcome& o : outcomes)
        o.kind = o.note == 60 && o.timeMs != first60 ? COrvaNoteOutcome::kNotStruck : COrvaNoteOutcome::kStruck;
    EXPECT_TRUE(say().empty());
    // With its first piece tied to a note of its key as well, 60 has no
    // piece of its own: named once, by its first piece.
    for (COrvaNoteOutcome& o : outcomes)
        if (o.note == 60 && o.timeMs == first60) o.kind = COrvaNoteOutcome::kTied;
    said = say();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, msg::kSmfNoteTiedOnKey);
    EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{"1", "1", "60 (1)"}));
}

// A note outside the octaves its ZR-1 voice can play is named at its time
// in the song, whatever the image's own clock: here the image of a play
// range from tick 192, at the one tempo of 121 quarter notes a minute,
// where the song slows to 60 from tick 96. Key 20 at tick 384 lies 3.496 s
// into the song (96 ticks of 495,868 and 288 of 1,000,000 microseconds a
// quarter note of 96: 3495.868 ms, to the nearest ms), 1.983 s in a file of
// the whole song. Without the
// song, the image's own time is all there is: 192 ticks from the range's
// start, in steps of 4 ms.
TEST_F(BuildersTest, AZr1NoteOutsideItsOctavesIsNamedAtItsTimeInTheSong)
{
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0xFF, 0x51, 0x03, 0x07, 0x90, 0xFC}},
                                                         {0, {0x90, 60, 100}},
                                                         {88, {0x80, 60, 0}},
                                                         {96, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}},
                                                         {384, {0x90, 20, 100}},
                                                         {434, {0x80, 20, 0}}})},
                                     96, 0);
    NewDoc(chip::kZr1, contents::kClass2);
    ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
    doc->SetTimebaseMs(4);
    doc->SetPlayRange(1, 192, 1000);
    COutputChannelBlock block{};
    doc->GetSetupBlock(block.data(), 1);
    CByteStream orva;
    ASSERT_EQ(COutputImageBuilders::BuildOrvaImageZR1(*doc, orva, block), 1);
    orva_test::SetBankVoice(bankA, 0, 0x21);
    for (const bool ofSong : {true, false}) {
        SCOPED_TRACE(ofSong);
        CByteStream image;
        std::string reason;
        services.app.messages.clear();
        CByteStream copy;
        copy.Write(orva.GetData(), orva.GetSize());
        EXPECT_EQ(CompileZr1SongImage(copy, bankA, bankB, image, reason, nullptr, ofSong ? doc.get() : nullptr), 0);
        const auto said = MessagesOf(services.app, {msg::kZr1NoteOutOfRange});
        ASSERT_EQ(said.size(), 1u);
        const std::string when =
            ofSong ? "#" + std::to_string(str::kSongTimeAndFileTime) + " 3.496 s 1.983 s" : "0.992 s";
        EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{"1", "20", when}));
    }
}

// A channel that the song starts in a bank the files of chip modes 1 and 2
// cannot hold is named with the bank and program the song selects and the
// voice it starts with instead: here the voice of program 5 in bank 0 that
// channel 1 plays. Once an edit gives the channel a voice of its own, it
// starts with that voice, and needs no line.
TEST_F(BuildersTest, AChannelInABankTheFilesCannotHoldIsNamedUntilAnEditGivesItAVoice)
{
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0xC0, 5}},
                                                         {0, {0xB1, 0, 123}},
                                                         {0, {0xC1, 5}},
                                                         {10, {0x90, 60, 100}},
                                                         {10, {0x91, 64, 100}},
                                                         {100, {0x80, 60, 0}},
                                                         {100, {0x81, 64, 0}}})},
                                     96, 0);
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDocAsLoaded(mode);
        ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
        services.app.messages.clear();
        SayZr12FileLosses(*doc, 16);
        auto said = MessagesOf(services.app, {msg::kZr12BanksNotHeld});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{"#" + std::to_string(str::kChannelBankProgram) + " 2 123 5 0 5"}));

        // The Voice Assign Map window gives channel 2 an entry of its own.
        const int entry = doc->FindFreeMelodyEntry(7);
        ASSERT_GE(entry, 0);
        doc->AssignVoice(entry, 0, 0, 7, 0);
        doc->SetChannelVamIndex(1, entry);
        doc->SetModified(0);
        services.app.messages.clear();
        SayZr12FileLosses(*doc, 16);
        EXPECT_TRUE(MessagesOf(services.app, {msg::kZr12BanksNotHeld}).empty());
    }
}

// A program change after a channel's first note whose voice a file plays in
// another bank than the song selects is named with its channel, time, the
// song's voice and the file's: an ORVA file holds banks 0, 124 and 125, and
// plays a channel the song starts in bank 123 in bank 0; the Standard MIDI
// File holds a later bank select as it stands. A ".zr1" holds no later
// program change (its own line names them). Division 96, channel 1: a voice
// at 0, a note, program 7 at tick 192 (1 s at 120, which the files play at
// the table's 115: 1.043 s there), a note.
TEST_F(BuildersTest, ALaterProgramChangeInABankAFileCannotHoldIsNamedWithWhatTheFilePlays)
{
    using Events = std::vector<std::pair<uint32_t, Bytes>>;
    const std::string named = "#" + std::to_string(str::kLaterProgramBankNotHeld);
    const struct {
        const char* name;
        Events start;       // before the first note
        Events beforeSeven; // between the notes, before program 7
        const char* orva;   // the line of an ORVA file, or none
        const char* smf;    // the line of the Standard MIDI File, or none
    } rows[] = {
        {"starts in bank 123", {{0, {0xB0, 0, 123}}, {0, {0xC0, 5}}}, {}, " 1 123 7 #7752 1.000 s 1.043 s 0 7", " 1 123 7 #7752 1.000 s 1.043 s 0 7"},
        {"selects bank 123 between the notes", {{0, {0xC0, 5}}}, {{150, {0xB0, 0, 123}}}, " 1 123 7 #7752 1.000 s 1.043 s 0 7", nullptr},
        {"selects bank 123 at the program change's tick", {{0, {0xC0, 5}}}, {{192, {0xB0, 0, 123}}},
         " 1 123 7 #7752 1.000 s 1.043 s 0 7", nullptr},
        {"selects bank 124 after the program it starts with",
         {{0, {0xC0, 5}}, {0, {0xB0, 0, 124}}}, {}, nullptr, nullptr},
        {"switches back to bank 0 from the drum bank", {{0, {0xB0, 0, 125}}, {0, {0xC0, 5}}}, {{192, {0xB0, 0, 0}}},
         nullptr, nullptr},
    };
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(chip::NumberOf(mode)) + ": " + row.name);
            Events events = row.start;
            events.push_back({10, {0x90, 60, 100}});
            events.push_back({100, {0x80, 60, 0}});
            events.insert(events.end(), row.beforeSeven.begin(), row.beforeSeven.end());
            events.push_back({192, {0xC0, 7}});
            events.push_back({200, {0x90, 62, 100}});
            events.push_back({300, {0x80, 62, 0}});
            const Bytes file = smfbytes::Smf({smfbytes::TrackAt(events)}, 96, 0);
            NewDocAsLoaded(mode);
            ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
            const struct {
                Zr12File file;
                const char* line;
            } outputs[] = {{Zr12File::kOrva, row.orva}, {Zr12File::kSmf, mode == chip::kZr1 ? row.smf : nullptr},
                           {Zr12File::kZr1, nullptr}};
            for (const auto& output : outputs) {
                if (output.file != Zr12File::kOrva && mode == chip::kZr2) continue;
                doc->SetModified(0);  // each file says its lines
                services.app.messages.clear();
                SayZr12FileLosses(*doc, mode == chip::kZr1 && output.file != Zr12File::kSmf ? 4 : 16, output.file);
                const auto said = MessagesOf(services.app, {msg::kZr12LaterBanksNotHeld});
                if (!output.line) {
                    EXPECT_TRUE(said.empty()) << int(output.file) << ": " << (said.empty() ? "" : ArgsText(said[0])[0]);
                    continue;
                }
                ASSERT_EQ(said.size(), 1u) << int(output.file);
                EXPECT_EQ(ArgsText(said[0]), (std::vector<std::string>{named + output.line})) << int(output.file);
            }
        }
    }
}

// A file of chip mode 1 or 2 holds no velocity: each channel it holds with a
// note of another velocity than 100 is named with the lowest and highest
// velocity of its notes in the file's play range, once until the song
// changes; a channel whose notes are all of velocity 100, a channel the
// file does not hold and a note outside the play range are not named.
TEST_F(BuildersTest, AChip12FileNamesTheVelocitiesOfTheChannelsItHolds)
{
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode, contents::kClass2);
        Add(0, {0x90, 60, 35}, 100);
        Add(200, {0x90, 62, 35}, 300);
        Add(0, {0x91, 60, 100}, 100);
        Add(0, {0x93, 60, 20}, 100);
        Add(200, {0x93, 62, 127}, 300);
        Add(2000, {0x93, 64, 1}, 2100);  // after the play range
        Add(0, {0x94, 60, 50}, 100);
        doc->EditMidiList().sort([](const CMidiEvent* a, const CMidiEvent* b) { return a->m_tick < b->m_tick; });
        doc->SetPlayRange(1, 0, 1000);
        for (const auto& [channels, lines] : {std::pair{4, std::string("#7590 1 35\n#7564 4 20 127")},
                                              std::pair{16, std::string("#7590 1 35\n#7564 4 20 127\n#7590 5 50")}}) {
            doc->SetModified(0);
            services.app.messages.clear();
            SayZr12VelocitiesNotHeld(*doc, channels);
            SayZr12VelocitiesNotHeld(*doc, channels);
            const auto said = MessagesOf(services.app, {msg::kZr12VelocitiesNotHeld});
            ASSERT_EQ(said.size(), 1u) << channels;
            EXPECT_EQ(ArgsText(said[0]), std::vector<std::string>{lines});
        }
        // Every note of velocity 100: nothing to name.
        NewDoc(mode, contents::kClass2);
        Add(0, {0x90, 60, 100}, 100);
        services.app.messages.clear();
        SayZr12VelocitiesNotHeld(*doc, 16);
        EXPECT_TRUE(MessagesOf(services.app, {msg::kZr12VelocitiesNotHeld}).empty());
    }
}

// The velocity line names a channel with the velocities of its notes in the
// song, the notes the load left out among them: a chord's, a unison's and a
// note without length. Division 96, channel 1: keys 60 (velocity 30) and 64
// (110) together at 0, of which the channel keeps one; key 62 (90) at 96
// and, with it, 62 again (20), which is tied into it; key 65 (5) without
// length at 192, the last note. Channel 2 holds notes of velocity 100 only,
// one of 40 left out of its chord: the files play its notes as the song
// does, and it is not named.
TEST_F(BuildersTest, AChip12VelocityLineGivesTheSongsVelocitiesOfTheNotesItLeftOut)
{
    const Bytes file = smfbytes::Smf({smfbytes::TrackAt({{0, {0x90, 60, 30}},
                                                         {0, {0x90, 64, 110}},
                                                         {0, {0x91, 60, 40}},
                                                         {0, {0x91, 64, 100}},
                                                         {90, {0x80, 60, 0}},
                                                         {90, {0x80, 64, 0}},
                                                         {90, {0x81, 60, 0}},
                                                         {90, {0x81, 64, 0}},
                                                         {96, {0x90, 62, 90}},
                                                         {96, {0x90, 62, 20}},
                                                         {180, {0x80, 62, 0}},
                                                         {180, {0x80, 62, 0}},
                                                         {192, {0x90, 65, 5}},
                                                         {192, {0x80, 65, 0}}})},
                                     96, 0);
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDocAsLoaded(mode);
        ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
        services.app.messages.clear();
        SayZr12VelocitiesNotHeld(*doc, 4);
        const auto said = MessagesOf(services.app, {msg::kZr12VelocitiesNotHeld});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(ArgsText(said[0]), std::vector<std::string>{"#7564 1 5 110"});
    }
}

// A song edited in the window (its events as the Event List leaves them)
// with a drum set above 10, which no file reader leaves as it stands, and a
// melody LSB above 10, saved as ".tnf" through the real ORVA/Tunlet
// libraries of chip modes 3 and 5: each program change whose voice the file
// plays otherwise than the song selects is named once, with its channel,
// the song's bank and program and what the file plays; channels that select
// those voices as they stand are not. (What the files play is judged with
// the tests' own reader through the program's run, app/tests.) Channel 1: bank
// 124, LSB 12, program 5; channel 2: drum set 11 of bank 125, LSB 3;
// channel 3: bank 124, LSB 0, program 5; channel 4: drum set 0 of bank
// 125, LSB 0. (The times of a song the window made itself are 0 here: the
// lines' times are judged with the program's own run.)
TEST_F(BuildersTest, ATunletFileNamesEachProgramChangeWhoseVoiceItChanges)
{
    ScopedProgramDir programs(kProgramDir);
    const std::string line = "#" + std::to_string(str::kVoiceChangeOfChannel);
    const std::string bank = " #" + std::to_string(str::kBankWithLsb);
    const std::vector<std::string> named = {line + " 1" + bank + " 124 12 5 0.000 s" + bank + " 124 0 5\n" + line +
                                            " 2" + bank + " 125 3 11 0.000 s" + bank + " 125 0 0"};
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode, contents::kClass4);
        const uint8_t voices[4][3] = {{124, 12, 5}, {125, 3, 11}, {124, 0, 5}, {125, 0, 0}};
        for (uint8_t ch = 0; ch < 4; ++ch) {
            Add(0, {uint8_t(0xB0 | ch), 0x00, voices[ch][0]});
            Add(0, {uint8_t(0xB0 | ch), 0x20, voices[ch][1]});
            Add(0, {uint8_t(0xC0 | ch), voices[ch][2]});
        }
        for (uint8_t ch = 0; ch < 4; ++ch) {
            Add(0, {uint8_t(0x90 | ch), uint8_t(ch % 2 ? 38 : 60), 100}, 400);
            doc->SetChannelHasNotes(ch, 1);
        }
        ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
        for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(doc->SetChannelPart(ch, 1, 0), 1);
        services.app.messages.clear();
        ASSERT_EQ(Make(), 1);
        const auto said = MessagesOf(services.app, {msg::kTunletVoicesChanged});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(ArgsText(said[0]), named);
    }
}

// The same song written from a play range that starts before its voices,
// at 10 ms a tick: the libraries count ticks from the start of the file,
// and the lines give the program change's time in the song, with the
// file's beside it.
TEST_F(BuildersTest, ATunletFileOfAPlayRangeNamesTheSongsTimeOfAProgramChange)
{
    ScopedProgramDir programs(kProgramDir);
    const std::string line = "#" + std::to_string(str::kVoiceChangeOfChannel);
    const std::string bank = " #" + std::to_string(str::kBankWithLsb);
    const std::string when = "#" + std::to_string(str::kSongTimeAndFileTime) + " 2.000 s 1.000 s";
    const std::vector<std::string> named = {line + " 1" + bank + " 124 12 5 " + when + bank + " 124 0 5"};
    for (const ChipMode mode : {chip::kZr3, chip::kZr5}) {
        SCOPED_TRACE(chip::NumberOf(mode));
        NewDoc(mode, contents::kClass4);
        doc->EditTempoMap().Reset(10000, 0);
        Add(200, {0xB0, 0x00, 124});
        Add(200, {0xB0, 0x20, 12});
        Add(200, {0xC0, 5});
        Add(200, {0x90, 60, 100}, 600);
        doc->SetChannelHasNotes(0, 1);
        doc->SetPlayRange(1, 100, 1000);
        ASSERT_EQ(doc->SetVAMFromMidiList(), 1);
        ASSERT_EQ(doc->SetChannelPart(0, 1, 0), 1);
        services.app.messages.clear();
        ASSERT_EQ(Make(), 1);
        const auto said = MessagesOf(services.app, {msg::kTunletVoicesChanged});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(ArgsText(said[0]), named);
    }
}

namespace {

// The bank code and program each note of slot 0 plays with, read from a
// sequence ("Mtsq" body) by its layout: each event a duration, then a
// control `00 (slot<<6|code) value` (31 bank, 30 program), an exclusive
// `FF F0 n ...`, a no-operation `FF 00`, the end `00 00 00` or a note byte
// and its gate.
std::vector<std::pair<int, int>> VoicesOfSlotZeroNotes(const Bytes& s)
{
    std::vector<std::pair<int, int>> voices;
    int bank = -1;
    int program = -1;
    size_t i = 0;
    auto duration = [&] { i += s[i] < 0x80 ? 1 : 2; };
    while (i + 3 <= s.size()) {
        duration();
        if (i + 3 > s.size()) break;
        if (s[i] == 0x00) {
            if (s[i + 1] == 0 && s[i + 2] == 0) break;
            const int slot = s[i + 1] >> 6;
            const int code = s[i + 1] & 0x3F;
            if (slot == 0 && code == 0x31) bank = s[i + 2];
            if (slot == 0 && code == 0x30) program = s[i + 2];
            i += 3;
        } else if (s[i] == 0xFF) {
            i += s[i + 1] == 0xF0 ? 3 + size_t(s[i + 2]) : 2;
        } else {
            if ((s[i] >> 6) == 0) voices.push_back({bank, program});
            ++i;
            duration();
        }
    }
    return voices;
}

} // namespace

// A program change after a channel's first note with no bank select of its
// own plays its program in the bank selected by then, as MIDI has it. The
// channel block holds a drum set as the set + 128 with program 13, a code
// that names that one set: a later program change of the drum bank is
// written with the drum bank's code (125), as one whose bank the song
// selects again, or as the block's code of its set. A user bank's later
// program stays in the LSB the block holds it as; a bank select between
// takes its own bank. A play range that starts after the program change
// starts the channel with it, in the block's form of its drum set. Division
// 96, channel 1: the start, a note at 0, program 10 at tick 150, a note at
// 200; read back, the last note's voice (bank code, program).
TEST_F(BuildersTest, ALaterProgramChangeWithoutABankSelectPlaysTheBankSelectedByThen)
{
    using Events = std::vector<std::pair<uint32_t, Bytes>>;
    using Voice = std::pair<int, int>;
    const struct {
        const char* name;
        Events start;
        Events before; // between the notes, before program 10
        std::vector<Voice> played; // the forms of the voice the last note plays
        uint32_t rangeStart = 0;   // of a play range to tick 400, or none
    } rows[] = {
        {"drum set 11, bank select 125", {{0, {0xB0, 0, 125}}, {0, {0xC0, 11}}}, {}, {{125, 10}, {0x8A, 13}}},
        {"drum set 11, bank 125 and LSB 0", {{0, {0xB0, 0, 125}}, {0, {0xB0, 32, 0}}, {0, {0xC0, 11}}}, {}, {{125, 10}, {0x8A, 13}}},
        {"drum set 11, then bank 0", {{0, {0xB0, 0, 125}}, {0, {0xC0, 11}}}, {{150, {0xB0, 0, 0}}}, {{0, 10}}},
        {"user bank, LSB 0", {{0, {0xB0, 0, 124}}, {0, {0xB0, 32, 0}}, {0, {0xC0, 11}}}, {}, {{0, 10}}},
        {"bank 0, then the drum bank", {{0, {0xC0, 11}}}, {{150, {0xB0, 0, 125}}}, {{125, 10}, {0x8A, 13}}},
        {"drum set 11, a range from tick 180", {{0, {0xB0, 0, 125}}, {0, {0xC0, 11}}}, {}, {{125, 10}, {0x8A, 13}}, 180},
    };
    for (const ChipMode mode : {chip::kZr1, chip::kZr2}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(chip::NumberOf(mode)) + ": " + row.name);
            Events events = row.start;
            events.push_back({0, {0x90, 60, 100}});
            events.push_back({96, {0x80, 60, 0}});
            events.insert(events.end(), row.before.begin(), row.before.end());
            events.push_back({150, {0xC0, 10}});
            events.push_back({200, {0x90, 62, 100}});
            events.push_back({290, {0x80, 62, 0}});
            const Bytes file = smfbytes::Smf({smfbytes::TrackAt(events)}, 96, 0);
            NewDocAsLoaded(mode);
            ASSERT_EQ(doc->ReadSmfZR1Image(file.data(), file.size()), 1);
            if (row.rangeStart) {
                ASSERT_EQ(doc->SetPlayRange(1, int(row.rangeStart), 400), 1);
            }
            ASSERT_EQ(Make(), 1);
            const Bytes sequence = SubChunkBody(Parse(Image()).Body(mode == chip::kZr1 ? "MTR0" : "MTR1"), 6, "Mtsq");
            const std::vector<Voice> voices = VoicesOfSlotZeroNotes(sequence);
            ASSERT_EQ(voices.size(), row.rangeStart ? 1u : 2u);
            const bool played = std::find(row.played.begin(), row.played.end(), voices.back()) != row.played.end();
            EXPECT_TRUE(played) << "bank code " << voices.back().first << ", program " << voices.back().second;
        }
    }
}
