/*
 * Checks what a CZR1Doc reports about a song before it is played or exported: the RAM its voices
 * need, section lengths and marker times, and whether the density figures, song length and
 * contents codes are accepted. The fixture keeps a set of fake application services beside the
 * document. Tests choose chip mode, contents class, maker and profile settings there, build
 * voices, events or markers, then compare return values with the message numbers the fake
 * recorded. Many tests are tables that build a new document for each row. The mode has to be in
 * the fake before the document is built, while several later tests change it under a living
 * document and expect the next call to follow.
 */
#include "core/voices/gm_voice_names.h"
#include "core/chunks/named_block.h"
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_tool_smf_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The services are declared before the document, so they are constructed first and destroyed last;
// the document never outlives the fakes. The default setup is ZR-5 with contents class 9 and maker
// 1.
struct ChecksTest : ::testing::Test {
    ScopedFakeServices services;
    std::unique_ptr<CZR1Doc> doc;

    ChecksTest() { NewDoc(chip::kZr5, contents::kClass9); }

    // Can be called again in the middle of a test. The settings go in first, so construction and
    // later calls see the same values. The new document is built before the old one is released,
    // so references taken from the old map or voices must not be used afterwards.
    void NewDoc(ChipMode mode, ContentsClass contentsClass, int maker = 1)
    {
        services.app.zrMode = mode;
        services.app.contentsClass = contentsClass;
        services.app.makerId = maker;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
    }
    static void Add(CMidiEventList& list, uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
    {
        // The constructor takes the end tick second, while this helper takes it last so that
        // events without a length can leave it out.
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data()));
    }
    // A voice in an entry: FM or PCM, bank as given.
    CVoiceItem& Entry(int entry, unsigned msb, unsigned lsb, unsigned program, unsigned note = 0)
    {
        // The address is written twice, once into the map entry and once into the voice item it
        // holds, so the two agree whichever of them a calculation reads. The map's drum key and
        // the item's note carry the same number.
        CVoiceAssignMap& map = doc->GetVoiceAssignMap();
        map.SetBankMSB(entry, static_cast<uint8_t>(msb));
        map.SetBankLSB(entry, static_cast<uint8_t>(lsb));
        map.SetProgram(entry, static_cast<uint8_t>(program));
        map.SetDrumKey(entry, static_cast<uint8_t>(note));
        CVoiceItem& v = *map.GetVoiceItem(entry);
        v.SetBankMSB(msb);
        v.SetBankLSB(lsb);
        v.SetProgram(program);
        v.SetNote(note);
        return v;
    }
    CVoiceItem& PcmVoice(int entry, unsigned waveNo, uint32_t size)
    {
        // The entry number doubles as the program, so voices made for different entries never
        // share an address. Only waveNo decides whether they share a wave.
        CVoiceItem& v = Entry(entry, 124, 1, static_cast<unsigned>(entry));
        v.SetKind(1);
        // With the ROM flag off, the sample bytes count toward RAM; the ROM voice in the shared
        // wave test adds only its own 14.
        v.SetRomWave(0);
        std::vector<uint8_t> samples(size, 0x11);
        v.SetWaveData(samples.data(), size);
        v.SetWaveNo(waveNo);
        return v;
    }
    // The totals below are made up of the entries a test adds itself, so entry 0 is reset first.
    void FreeEntry0() { doc->GetVoiceAssignMap().ResetEntry(0); }
    // Voices cost nothing until a channel has notes, so the RAM tests call this before they expect
    // a voice total. One channel is enough for all the entries.
    void Notes() { doc->SetChannelHasNotes(0, 1); }
    // One millisecond a tick.
    void MillisecondTicks() { doc->EditTempoMap().Reset(1000, 0); }
    // Sets a point with the loading flag raised and drops it again, back to the state NewDoc
    // leaves. The helper returns void because ASSERT_EQ needs that, and a failed ASSERT_EQ leaves
    // only the helper, not the test.
    void Marker(int kind, int tick)
    {
        doc->SetLoading(1);
        ASSERT_EQ(doc->SetMarkerPoint(kind, tick, 0), 1);
        doc->SetLoading(0);
    }
};

} // namespace

// Four limits depend on three inputs together. Class 4 gets 1792 on ZR-3 and ZR-5 but 8192 on
// ZR-1; ZR-5 class 1 gets 8176 for maker 2 and 8192 for maker 1.
TEST_F(ChecksTest, RamLimitByChipModeClassAndMaker)
{
    struct Case { ChipMode mode; ContentsClass contentsClass; int maker, limit; };
    const Case cases[] = {
        {chip::kZr3, contents::kClass4, 1, 1792}, {chip::kZr3, contents::kClass2, 1, 8176}, {chip::kZr3, contents::kClass1, 2, 8176},
        {chip::kZr5, contents::kClass1, 2, 8176}, {chip::kZr5, contents::kClass7, 2, 8176}, {chip::kZr5, contents::kClass1, 1, 8192}, {chip::kZr5, contents::kClass4, 2, 1792}, {chip::kZr5, contents::kClass9, 2, 8192},
        {chip::kZr1, contents::kClass4, 1, 8192}, {chip::kZr2, contents::kClass1, 2, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.contentsClass << "/" << c.maker);
        NewDoc(c.mode, c.contentsClass, c.maker);
        EXPECT_EQ(doc->GetRamLimit(), c.limit);
    }
}

TEST_F(ChecksTest, RamOfFmVoicesAndBasicWaveforms)
{
    // From here the total can come only from entries 1 and 2.
    FreeEntry0();
    CVoiceItem& two = Entry(1, 124, 1, 1);
    two.SetAlgorithm(0);
    // Algorithm 4 makes a voice of 30 bytes, as the part test below also counts it, and algorithm
    // 0 one of 16. Together they give the 46 expected here.
    CVoiceItem& four = Entry(2, 124, 1, 2);
    four.SetAlgorithm(4);
    EXPECT_EQ(doc->GetUsedRamSize(), 0);  // no channel has notes
    Notes();
    EXPECT_EQ(doc->GetUsedRamSize(), 46);
    // This getter hands back the figure from the calculation just made, so it has to follow
    // GetUsedRamSize.
    EXPECT_EQ(doc->GetUsedRamResult(), 46);

    // Basic waveform 15 by two operators: 2048 once, and only when the song
    // has it.
    four.SetWaveSelect(1, 15);
    four.SetWaveSelect(3, 15);
    // Selecting a waveform the song does not hold adds nothing, so the total is still 46.
    EXPECT_EQ(doc->GetUsedRamSize(), 46);
    CNamedBlock wave;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Four bytes are enough: the charge is a fixed 2048 for a waveform in use, whatever the length
    // of its block.
    wave.SetData(bytes, 4);
    ASSERT_EQ(doc->SetBasicWave(15, &wave), 1);
    EXPECT_EQ(doc->GetUsedRamSize(), 46 + 2048);
    // A waveform no operator selects costs nothing.
    ASSERT_EQ(doc->SetBasicWave(23, &wave), 1);
    EXPECT_EQ(doc->GetUsedRamSize(), 46 + 2048);
}

// Each of the three voices costs 14, which gives the 42 in the table. A wave of 101 bytes is
// rounded up to 102, so it adds 102 when counted once per wave number and 204 when counted per
// voice.
TEST_F(ChecksTest, RamOfSharedWavesByContentsClass)
{
    struct Case { ChipMode mode; ContentsClass contentsClass; int maker, ram; };
    // Two PCM voices of wave number 5 with 101 bytes each, and one ROM voice.
    const Case cases[] = {
        {chip::kZr5, contents::kClass4, 1, 0},            // class 4 counts the Tunlet parts (none here)
        {chip::kZr5, contents::kClass6, 1, 42 + 102},     // once per wave number
        {chip::kZr5, contents::kClass9, 1, 42 + 102},
        {chip::kZr3, contents::kClass2, 1, 42 + 204},     // ZR-3 class 2: per voice
        {chip::kZr5, contents::kClass2, 1, 42 + 102},     // ZR-5 class 2: once
        {chip::kZr2, contents::kClass2, 1, 42},           // ZR-2 class 2: no wave RAM
        {chip::kZr5, contents::kClass1, 1, 42 + 102},
        {chip::kZr5, contents::kClass1, 2, 42 + 102},     // maker 2: odd size + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.contentsClass << "/" << c.maker);
        NewDoc(c.mode, c.contentsClass, c.maker);
        FreeEntry0();
        Notes();
        PcmVoice(1, 5, 101);
        PcmVoice(2, 5, 101);
        // The ROM voice has no wave data. It shows that such a voice still pays its 14 bytes and
        // nothing more.
        CVoiceItem& rom = Entry(3, 124, 1, 3);
        rom.SetKind(1);
        rom.SetRomWave(1);
        EXPECT_EQ(doc->GetUsedRamSize(), c.ram);
    }

    // Maker 2 of classes 1 and 7 takes two more bytes for an even size.
    NewDoc(chip::kZr5, contents::kClass7, 2);
    FreeEntry0();
    Notes();
    // An even size is the case that sets maker 2 apart: 100 becomes 102 here, while the odd 101
    // above also becomes 102 by adding one.
    PcmVoice(1, 5, 100);
    EXPECT_EQ(doc->GetUsedRamSize(), 14 + 102);
}

TEST_F(ChecksTest, RamOfPresetVoicesAndTheStreamPcmReserve)
{
    const CGMVoiceNames names;
    // The lookup may give no text, so the pointer is tested before the comparison. The result
    // decides the last two rows: with mode setting 1 or 2 the drum voice costs 30 unless its text
    // is F2, and then the total is 0.
    const char* drumText = names.GetOperatorText(0, 0, 0, 36);
    const bool drumIsF2 = drumText && std::strcmp(drumText, "F2") == 0;
    struct Case { ContentsClass contentsClass; int maker, modeSetting, ram; };
    // Presets: FM 124/10, melody 0/0/0 and drum 0/0/0 key 36.
    const Case cases[] = {
        {contents::kClass9, 1, 0, 0},
        {contents::kClass1, 3, 0, 0},
        {contents::kClass1, 2, 0, 90},
        {contents::kClass7, 5, 0, 90},
        {contents::kClass1, 2, 1, drumIsF2 ? 0 : 30},
        {contents::kClass7, 2, 2, drumIsF2 ? 0 : 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contentsClass << "/" << c.maker << "/" << c.modeSetting);
        NewDoc(chip::kZr5, c.contentsClass, c.maker);
        // Set after the document exists, because the profile is read when the size is calculated
        // and not kept from construction.
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.modeSetting;
        FreeEntry0();
        Notes();
        Entry(1, 124, 10, 4).SetAlgorithm(4);
        Entry(2, 0, 0, 0);
        Entry(3, 0, 0, 0, 36);
        EXPECT_EQ(doc->GetUsedRamSize(), c.ram);
    }

    // The reserve: kilobytes for classes 1, 2, 3, 5, 7, 8 in mode settings 0
    // and 1, also without notes.
    NewDoc(chip::kZr5, contents::kClass2);
    FreeEntry0();
    services.app.profile["Setting/ZR-3_StreamPCMReserve"] = 2;
    services.app.profile["Setting/ZR-3_ModeSetting"] = 0;
    EXPECT_EQ(doc->GetUsedRamSize(), 2048);
    services.app.profile["Setting/ZR-3_ModeSetting"] = 2;
    EXPECT_EQ(doc->GetUsedRamSize(), 0);
    services.app.profile["Setting/ZR-3_ModeSetting"] = 1;
    // Mode setting 1 would allow the reserve, so the zero that follows comes from contents class 6
    // alone.
    services.app.contentsClass = contents::kClass6;
    EXPECT_EQ(doc->GetUsedRamSize(), 0);
}

// The same wave is charged once within a part. Part 2 comes to 30 + 24 + 14 = 68, and part 3 to 14
// + 4 = 18.
TEST_F(ChecksTest, PartRamCountsTheVoicesChosenForThePart)
{
    NewDoc(chip::kZr5, contents::kClass4);
    FreeEntry0();
    Notes();
    CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    Entry(1, 124, 1, 1).SetAlgorithm(4);  // 30
    PcmVoice(2, 7, 9);                    // 14 + 10
    PcmVoice(3, 7, 9);                    // 14, its wave counted once
    Entry(4, 124, 10, 4);                 // a preset: nothing
    // The last argument is the part number the sizes are later asked for. Entry 5 goes to part 3,
    // so its wave 8 must not show up in part 2.
    for (int entry : {1, 2, 3, 4}) map.SetPartSelection(0, entry, 2);
    PcmVoice(5, 8, 4);
    map.SetPartSelection(1, 5, 3);

    EXPECT_EQ(doc->GetPartRamSize(2), 68);
    EXPECT_EQ(doc->GetPartRamSize(3), 18);
    EXPECT_EQ(doc->GetPartRamSize(1), 0);
    // Part 5 is outside the range and reads as 0, as part 0 does below, instead of reaching
    // another part's figure.
    EXPECT_EQ(doc->GetPartRamSize(5), 0);
    EXPECT_EQ(doc->GetPartRamSizeResult(2), 68);
    EXPECT_EQ(doc->GetPartRamSizeResult(0), 0);
    // Contents class 4 uses the sum of the parts.
    EXPECT_EQ(doc->GetUsedRamSize(), 86);

    // The value comes first and the part second. The 9 meant for part 5 is dropped, so reading it
    // back gives 0.
    doc->SetPartWord(7, 2);
    doc->SetPartWord(9, 5);
    EXPECT_EQ(doc->GetPartWord(2), 7);
    EXPECT_EQ(doc->GetPartWord(5), 0);
    EXPECT_EQ(doc->GetPartWord(0), 0);
}

TEST_F(ChecksTest, ModeSettingAndStreamPcmRateLimit)
{
    // Setting n gives code n + 2 for 0 to 2. A setting of 3 is still returned as it is, but its
    // code falls back to 2.
    const int codes[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 2}};
    for (const auto& c : codes) {
        services.app.profile["Setting/ZR-3_ModeSetting"] = c[0];
        EXPECT_EQ(doc->GetZR3ModeSetting(), c[0]);
        EXPECT_EQ(doc->GetModeSettingCode(), c[1]);
    }
    struct Case { ChipMode mode; ContentsClass contentsClass; uint32_t limit; };
    // The limit depends on chip mode and class together. Combinations without one give the largest
    // 32-bit value, so a comparison with a rate never finds it exceeded.
    const Case cases[] = {{chip::kZr3, contents::kClass2, 8000}, {chip::kZr3, contents::kClass8, 8000}, {chip::kZr5, contents::kClass3, 12000}, {chip::kZr5, contents::kClass1, 0xFFFFFFFF}, {chip::kZr2, contents::kClass2, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.contentsClass;
        // A free function that reads the application services, which is why no document is rebuilt
        // for the rows.
        EXPECT_EQ(GetStmRateLimit(), c.limit);
    }
}

// The first argument picks a marker kind, with 0 for the whole song; the second measures from the
// start point. The third, when 1, gives the exact end instead of one fitted to the step.
TEST_F(ChecksTest, SectionLengthsAndMarkerTimes)
{
    MillisecondTicks();
    Add(doc->EditMidiList(), 0, {0x90, 0x3C, 0x64}, 1000);
    // The end event lies behind the note's end at 1000, so the length is 1201. The PCM list is
    // compared too, and its note ending at 1501 then takes over.
    Add(doc->EditMidiList(), 1201, {0xFF, 0x2F, 0x00});
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 1), 1201);
    Add(doc->EditMidiListPCM(), 0, {0x90, 0x01, 0x64}, 1501);
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 1), 1501);

    // A 4 ms step: up to the next step unless that passes the end itself.
    ASSERT_EQ(doc->SetTimebaseMs(4), 1);
    // The next 4 ms step after 1501 is 1504, which passes the end, so the result falls back to
    // 1500.
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 0), 1500);
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 1), 1501);

    // A rehearsal mark's section ends at the next mark.
    Marker(3, 402);
    // The marks are set out of order. Kind 3 at 402 still ends at 900, the nearest mark after it,
    // and the earlier one at 50 plays no part.
    Marker(5, 900);
    Marker(1, 50);
    EXPECT_EQ(doc->GetSectionLengthMs(3, 0, 1), 900);
    EXPECT_EQ(doc->GetMarkerTimeMs(3, 0), 400);  // down to the step
    EXPECT_EQ(doc->GetMarkerTimeMs(0, 0), 0);

    // Start and stop points bound both, and measure from the start.
    Marker(8, 200);
    Marker(9, 1100);
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 1), 1100);
    // The stop at 1100 less the start at 200.
    EXPECT_EQ(doc->GetSectionLengthMs(0, 1, 1), 900);
    EXPECT_EQ(doc->GetMarkerTimeMs(3, 1), 200);
    // Mark 1 lies at 50, before the start point, so it is moved up to 200; measured from the start
    // that is 0.
    EXPECT_EQ(doc->GetMarkerTimeMs(1, 0), 200);  // kept inside the points
    EXPECT_EQ(doc->GetMarkerTimeMs(1, 1), 0);

    // The hardware grid: ticks down to division / 48, step 1.
    services.app.profile["Setting/OutputFormat"] = 4;
    EXPECT_EQ(doc->GetMarkerTimeMs(3, 0), 400);
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 0), 1100);
    // At 1100 both grids would agree. 1107 tells them apart: the 4 ms step could give 1104 or
    // 1108, the hardware grid goes down to 1100.
    Marker(9, 1107);
    EXPECT_EQ(doc->GetSectionLengthMs(0, 0, 0), 1100);
}

// The text holds the length between the points with the whole song in brackets, 800 - 300 = 500
// and 1000. The frame is given the two points themselves, not the length.
TEST_F(ChecksTest, TotalLengthText)
{
    MillisecondTicks();
    Add(doc->EditMidiList(), 0, {0x90, 0x3C, 0x64}, 1000);
    Marker(8, 300);
    Marker(9, 800);
    EXPECT_EQ(doc->UpdateTotalLength(), 1);
    EXPECT_EQ(doc->GetLengthText(), "500(1000)");
    EXPECT_EQ(services.frame.rangeFrom, 300);
    EXPECT_EQ(services.frame.rangeTo, 800);

    // Contents class 4 shows only the whole length, although both points are still set.
    services.app.contentsClass = contents::kClass4;
    EXPECT_EQ(doc->UpdateTotalLength(), 1);
    EXPECT_EQ(doc->GetLengthText(), "1000");
    EXPECT_TRUE(services.app.messageIds.empty());
}

TEST_F(ChecksTest, SongsTooLongForTheHandsets)
{
    MillisecondTicks();
    // Exactly 2000000 ms is still accepted; one millisecond more makes the update return 0 and
    // report 7058.
    Add(doc->EditMidiList(), 0, {0x90, 0x3C, 0x64}, 2000000);
    EXPECT_EQ(doc->UpdateTotalLength(), 1);
    EXPECT_EQ(doc->GetLengthText(), "2000000(2000000)");

    doc->EditMidiList().back()->SetEndTick(2000001);
    EXPECT_EQ(doc->UpdateTotalLength(), 0);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7058});
    EXPECT_EQ(doc->GetLengthText(), "2000000(2000000)");

    // Far beyond the limit the text itself becomes an error word, where a song just over it still
    // shows numbers.
    doc->EditMidiList().back()->SetEndTick(6000000);
    EXPECT_EQ(doc->UpdateTotalLength(), 0);
    EXPECT_EQ(doc->GetLengthText(), "Error");
}

// The average limit is 500 and the peak limit 1000, both inclusive: 500 and 1000 pass, 501 and
// 1001 fail. Each broken limit adds its own message, so one row can expect two. Class 9 has no
// such limits here, but its flag still fails the check with 7161, while class 7 reports 7163 and
// passes.
TEST_F(ChecksTest, CheckBeforeExportAndAtPlay)
{
    ScopedFakeToolSmfCodecs codecs;
    FakeCodecScript& script = codecs.codecs.script;
    // The codec follows the script, so one codec serves all the rows as the loop rewrites the
    // figures.
    FakeToolSmfCodec codec(script);
    struct Case {
        ChipMode mode;
        ContentsClass contentsClass;
        bool device;
        uint32_t total, max, gvFlag;
        int expected;
        std::vector<int> messages;
    };
    // Figures over 1 s: the total bytes are the average.
    const std::vector<Case> cases = {
        {chip::kZr2, contents::kClass2, false, 900, 2000, 1, 1, {}},
        {chip::kZr5, contents::kClass2, false, 0, 0, 0, 0, {7063}},
        {chip::kZr5, contents::kClass2, true, 500, 1000, 0, 1, {}},
        {chip::kZr5, contents::kClass2, true, 501, 1000, 0, 0, {7061}},
        {chip::kZr3, contents::kClass8, true, 600, 1001, 0, 0, {7061, 7062}},
        {chip::kZr5, contents::kClass9, true, 900, 2000, 0, 1, {}},
        {chip::kZr5, contents::kClass9, true, 0, 0, 1, 0, {7161}},
        {chip::kZr5, contents::kClass7, true, 0, 0, 1, 1, {7163}},
        {chip::kZr5, contents::kClass1, true, 501, 0, 1, 0, {7061, 7161}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.contentsClass << "/" << c.total << "/" << c.max);
        NewDoc(c.mode, c.contentsClass);
        services.app.devicePresent = c.device;
        services.app.messageIds.clear();
        script.densityDurationMs = 1000;
        script.densityTotalBytes = c.total;
        script.maxDensity = c.max;
        script.densityGvFlag = c.gvFlag;
        // CheckBeforeExport takes no codec: it judges the figures the document took here, so the
        // script has to be filled before this call.
        doc->SetEventDensity(&codec);
        EXPECT_EQ(doc->CheckBeforeExport(), c.expected);
        EXPECT_EQ(services.app.messageIds, c.messages);

        // The codec check and the check at Play are the same without the
        // device; chip modes 1 and 2 play whatever the figures say.
        services.app.messageIds.clear();
        if (c.mode == chip::kZr2) {
            EXPECT_EQ(doc->CheckPlayLimits(), 1);
            EXPECT_TRUE(services.app.messageIds.empty());
            continue;
        }
        // The row without a device expects the device message 7063, which the two checks below do
        // not give.
        if (!c.device) continue;
        services.app.devicePresent = false;
        EXPECT_EQ(doc->CheckCodecFigures(codec), c.expected);
        EXPECT_EQ(services.app.messageIds, c.messages);
        services.app.messageIds.clear();
        EXPECT_EQ(doc->CheckPlayLimits(), c.expected);
        EXPECT_EQ(services.app.messageIds, c.messages);
    }
}

// A refused song returns 0 without a message. An accepted one may have its text code replaced, and
// 7059 reports most of these replacements; text code 0 in class 3 turns into 0x80 silently.
TEST_F(ChecksTest, ContentsCodeTypeOfADecodedSong)
{
    FakeCodecScript script;
    struct Case {
        const char* name;
        ContentsClass installed;
        ChipMode mode;
        ContentsClass contentsClass;
        int maker;
        uint8_t songClass, type, code, text;
        int expected;
        uint8_t textAfter;
        std::vector<int> messages;
    };
    const std::vector<Case> cases = {
        {"installed 2, ZR-3 class 2: class byte 0", contents::kClass2, chip::kZr3, contents::kClass2, 1, 1, 0x33, 1, 0, 0, 0, {}},
        {"installed 2, ZR-3 class 3: below 2", contents::kClass2, chip::kZr3, contents::kClass3, 1, 1, 0x33, 1, 0, 1, 0, {}},
        {"installed 2, ZR-5 class 8: 2 fits", contents::kClass2, chip::kZr5, contents::kClass8, 1, 2, 0x33, 1, 0, 1, 0, {}},
        {"installed 2, ZR-5 class 8: 1 does not", contents::kClass2, chip::kZr5, contents::kClass8, 1, 1, 0x33, 1, 0, 0, 0, {}},
        {"installed 9 wants class byte 0", contents::kClass9, chip::kZr5, contents::kClass9, 1, 3, 0, 0, 0, 0, 0, {}},
        {"installed 5, ZR-5: not 0xE0", contents::kClass5, chip::kZr5, contents::kClass5, 1, 0xE0, 0, 0, 0, 0, 0, {}},
        {"ZR-2 passes", contents::kClass4, chip::kZr2, contents::kClass4, 1, 0, 0, 0, 0x55, 1, 0x55, {}},
        {"class 1 maker 2 bad text code", contents::kClass1, chip::kZr5, contents::kClass1, 2, 0, 0, 0, 0x40, 1, 0x20, {7059}},
        {"class 7 maker 2 UTF-8 stays", contents::kClass7, chip::kZr5, contents::kClass7, 2, 0, 0, 0, 0x23, 1, 0x23, {}},
        {"class 7 maker 5 becomes UTF-8", contents::kClass7, chip::kZr5, contents::kClass7, 5, 0, 0, 0, 0x20, 1, 0x23, {}},
        {"class 2 native type passes", contents::kClass3, chip::kZr3, contents::kClass2, 1, 0, 0x34, 1, 0x40, 1, 0x40, {}},
        {"class 2 bad text code", contents::kClass3, chip::kZr3, contents::kClass2, 1, 0, 0x10, 0, 0x40, 1, 0x23, {7059}},
        {"class 8 text code 2 stays", contents::kClass3, chip::kZr5, contents::kClass8, 1, 0, 0x10, 0, 2, 1, 2, {}},
        {"class 3 text code 4", contents::kClass3, chip::kZr5, contents::kClass3, 1, 0, 0, 0, 4, 1, 0x80, {7059}},
        {"class 3 text code 0", contents::kClass3, chip::kZr5, contents::kClass3, 1, 0, 0, 0, 0, 1, 0x80, {}},
        {"class 3 text code 0x80", contents::kClass3, chip::kZr5, contents::kClass3, 1, 0, 0, 0, 0x80, 1, 0x80, {}},
        {"class 3 other text code", contents::kClass3, chip::kZr5, contents::kClass3, 1, 0, 0, 0, 0x23, 1, 0, {7059}},
        {"class 4 type 0xF0 passes", contents::kClass4, chip::kZr5, contents::kClass4, 1, 0, 0xF0, 0, 0x40, 1, 0x40, {}},
        {"class 4 other type", contents::kClass4, chip::kZr5, contents::kClass4, 1, 0, 0x34, 1, 0x40, 1, 0x23, {7059}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.app.installedContentsClass = c.installed;
        services.app.makerId = c.maker;
        // The two settings differ so that the result shows which was used: the class 1 row ends
        // with 0x20, the class 2 and class 4 rows with 0x23.
        services.app.ventraCodeType = 0x20;
        services.app.codeType = 0x23;
        services.app.messageIds.clear();
        // A new codec for each row, because the check writes into the contents info and a changed
        // text code would carry over.
        FakeToolSmfCodec codec(script);
        CContentsInfo& info = codec.GetContentsInfo();
        info.SetContentsClass(c.songClass);
        info.SetContentsType(c.type);
        info.SetCodeType(c.code);
        info.SetTextCodeType(c.text);
        EXPECT_EQ(CheckContentsCodeType(codec, c.mode, c.contentsClass), c.expected);
        // The text code is compared only for accepted songs; for a refused one the table makes no
        // promise about it.
        if (c.expected) {
            EXPECT_EQ(info.GetTextCodeType(), c.textAfter);
        }
        EXPECT_EQ(services.app.messageIds, c.messages);
    }
}
