/*
 * Checks how a CZR1Doc gets, keeps and clears two sets of measured figures: event density and
 * stream PCM size. The document writes its song through a fake codec, reads the image back and
 * takes the figures from it. One shared script decides what the codec answers and records what was
 * written, so a test sets the script first and inspects it afterwards. Fake views count how often
 * they are told to rebuild. The last tests cover copied time signatures and the voices that go
 * into an image.
 */
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_editor_views.h"
#include "fake_gv_services.h"
#include "fake_tool_smf_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct FiguresTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeToolSmfCodecs codecs;
    FakeEventDensView densityView;
    FakeStmSizeView stmView;
    std::unique_ptr<CZR1Doc> doc;
    // Bound to the script inside codecs, so it has to be declared after that member.
    FakeCodecScript& script = codecs.codecs.script;

    // The views are attached last, so nothing that happens while the document is built enters
    // their rebuild counts.
    FiguresTest()
    {
        services.app.zrMode = chip::kZr5;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
        services.frame.openDensityView = &densityView;
        services.frame.openStmSizeView = &stmView;
    }
    static void Add(CMidiEventList& list, uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0)
    {
        list.push_back(new CMidiEvent(tick, end, static_cast<uint32_t>(bytes.size()), bytes.data()));
    }
    // Two notes at the same ticks differ only in channel. Muting channel 1 therefore leaves two of
    // the three events, which tells a played image from a whole one.
    void TwoChannelSong()
    {
        Add(doc->EditMidiList(), 0, {0x90, 0x3C, 0x64}, 480);
        Add(doc->EditMidiList(), 0, {0x91, 0x40, 0x64}, 480);
        Add(doc->EditMidiList(), 480, {0xFF, 0x2F, 0x00});
    }
    void ScriptDensity()
    {
        script.densityTotalBytes = 1200;
        script.densityDurationMs = 2000;
        script.maxDensity = 900;
        script.densityPeakTime = 250;
        script.densityGvFlag = 1;
        script.densitySamples = {{0, 300, 0}, {1000, 900, 480}};
    }
};

} // namespace

// Unmeasured stream PCM figures read as -1, while the density figures read as 0 and need
// IsDensityValid to tell them from a real zero.
TEST_F(FiguresTest, ResetLeavesNoFigures)
{
    EXPECT_EQ(doc->GetStmPeakRate(), -1);
    EXPECT_EQ(doc->GetStmPeakTime(), -1);
    EXPECT_EQ(doc->IsDensityValid(), 0);
    EXPECT_EQ(doc->GetAverageDensity(), 0);
    EXPECT_EQ(doc->GetMaxDensity(), 0);
    EXPECT_EQ(doc->GetDensityDurationMs(), 0);
    CStmSizeSampleList samples;
    // Without a codec nothing can be measured: no figures, no samples.
    InstallToolSmfCodecs(nullptr);
    TwoChannelSong();
    // The result 1 says only that the empty list was accepted, not that something was measured.
    EXPECT_EQ(doc->CopyStmSizeSamples(samples), 1);
    EXPECT_TRUE(samples.IsEmpty());
    EXPECT_EQ(doc->GetStmPeakRate(), -1);
}

TEST_F(FiguresTest, DensityFromACodecAndItsFailure)
{
    ScriptDensity();
    FakeToolSmfCodec codec(script);
    EXPECT_EQ(doc->SetEventDensity(&codec), 1);
    EXPECT_EQ(doc->IsDensityValid(), 1);
    EXPECT_EQ(doc->IsDensityError(), 0);
    EXPECT_EQ(doc->GetAverageDensity(), 600);  // 1200 bytes in 2 s
    EXPECT_EQ(doc->GetMaxDensity(), 900);
    EXPECT_EQ(doc->GetDensityFigure3(), 250);
    EXPECT_EQ(doc->GetDensityDurationMs(), 2000);
    EXPECT_EQ(doc->GetDensityGvFlag(), 1);
    EXPECT_EQ(densityView.rebuilds, 1);
    CDensitySampleList samples;
    EXPECT_EQ(doc->CopyDensitySamples(samples), 1);
    ASSERT_EQ(samples.GetCount(), 2);
    EXPECT_EQ(samples.GetAt(1)->GetRate(), 900u);
    // Into a list that holds a sample: refused, nothing added.
    EXPECT_EQ(doc->CopyDensitySamples(samples), 0);
    EXPECT_EQ(samples.GetCount(), 2);

    // A failed analysis sets only valid and error.
    script.densityError = 1;
    script.maxDensity = 5;
    script.densityTotalBytes = 1;
    // A failed analysis also returns 1, so callers have to ask IsDensityError. The average of 600
    // and the peak of 900 are left from the earlier success, not the 5 in the script.
    EXPECT_EQ(doc->SetEventDensity(&codec), 1);
    EXPECT_EQ(doc->IsDensityError(), 1);
    EXPECT_EQ(doc->GetAverageDensity(), 600);
    EXPECT_EQ(doc->GetMaxDensity(), 900);

    // A zero duration gives no average.
    script.densityError = 0;
    script.densityDurationMs = 0;
    doc->SetEventDensity(&codec);
    EXPECT_EQ(doc->GetAverageDensity(), 0);

    EXPECT_EQ(doc->SetEventDensity(nullptr), 0);
    // One rebuild for each of the four calls: the success, the failure, the zero duration and the
    // null codec, which returns 0 but still updates the view.
    EXPECT_EQ(densityView.rebuilds, 4);
}

// The arguments of the two clear calls mean different things: ClearDensity(1) drops the duration
// as well, and ClearStmSize(1) rebuilds the view.
TEST_F(FiguresTest, ClearingKeepsTheDurationUnlessAskedAndRebuildsOnlyWhenAsked)
{
    ScriptDensity();
    FakeToolSmfCodec codec(script);
    doc->SetEventDensity(&codec);
    doc->ClearDensity(0);
    EXPECT_EQ(doc->IsDensityValid(), 0);
    EXPECT_EQ(doc->GetMaxDensity(), 0);
    EXPECT_EQ(doc->GetDensityGvFlag(), 0);
    EXPECT_EQ(doc->GetDensityDurationMs(), 2000);
    CDensitySampleList samples;
    doc->CopyDensitySamples(samples);
    EXPECT_TRUE(samples.IsEmpty());
    doc->ClearDensity(1);
    EXPECT_EQ(doc->GetDensityDurationMs(), 0);

    script.stmPeakRate = 7000;
    script.stmPeakTime = 30;
    doc->SetStmSize(codec);
    EXPECT_EQ(stmView.rebuilds, 1);
    doc->ClearStmSize(0);
    EXPECT_EQ(stmView.rebuilds, 1);
    EXPECT_EQ(doc->GetStmPeakRate(), -1);
    doc->ClearStmSize(1);
    EXPECT_EQ(stmView.rebuilds, 2);
}

// The image is written once, read back once and then measured with the window width from the
// profile. The step of 4000 microseconds reaches the codec in both units, as 4000 and as 4.
TEST_F(FiguresTest, DensityImageWritesThePlayedSongAndReadsItBack)
{
    // In place before the script set is used, because storing a script goes through these
    // services.
    ScopedFakeGvServices gv;
    ScriptDensity();
    services.app.profile["Setting/DensWidth"] = 750;
    ASSERT_EQ(doc->SetTimebaseMicros(4000), 1);
    TwoChannelSong();
    doc->SetChannelMute(1, 1);
    // A script goes through the set's normalisation (GVSG off: unchanged).
    doc->GetGvScriptSet().SetScriptById(3, "abc", 3);

    EXPECT_EQ(doc->makeZR3NativeFormatForDensity(), 1);
    ASSERT_EQ(script.writes.size(), 1u);
    const FakeCodecScript::Write& w = script.writes[0];
    EXPECT_EQ(w.timebaseMicros, 4000u);
    EXPECT_EQ(w.timebaseMs, 4u);
    EXPECT_EQ(w.beats, 4);
    // The muted channel's note is not played.
    EXPECT_EQ(w.items, (std::vector<std::string>{"0:90 3C 64:480:0", "480:FF 2F 00:0:0"}));
    ASSERT_EQ(w.scripts.GetEntries().size(), 1u);
    EXPECT_EQ(script.reads, 1);
    EXPECT_EQ(script.densityWindows, std::vector<uint32_t>{750});
    EXPECT_EQ(doc->GetMaxDensity(), 900);
    EXPECT_EQ(densityView.rebuilds, 1);
}

TEST_F(FiguresTest, DensityImageFailures)
{
    ScriptDensity();
    FakeToolSmfCodec codec(script);
    // Figures are taken first so that the test can see them go; the rebuild count then restarts at
    // 0.
    doc->SetEventDensity(&codec);
    densityView.rebuilds = 0;

    // No note: the figures go (the duration stays) and the window is told.
    Add(doc->EditMidiList(), 0, {0xFF, 0x2F, 0x00});
    // A song with only an end event is turned away before the codec is asked to write.
    EXPECT_EQ(doc->makeZR3NativeFormatForDensity(), 0);
    EXPECT_EQ(doc->IsDensityValid(), 0);
    EXPECT_EQ(doc->GetDensityDurationMs(), 2000);
    EXPECT_EQ(densityView.rebuilds, 1);
    EXPECT_TRUE(script.writes.empty());

    // A failed write or read: 0, nothing taken.
    doc->EditMidiList().DeleteAll();
    TwoChannelSong();
    // If a failed attempt did take figures, the peak would become 1 instead of staying 0.
    script.maxDensity = 1;
    script.writeResult = 0;
    EXPECT_EQ(doc->makeZR3NativeFormatForDensity(), 0);
    // A failed write ends the attempt, so the read count stays 0 here and reaches 1 only when the
    // write succeeds below.
    EXPECT_EQ(script.reads, 0);
    script.writeResult = 1;
    script.readResult = 0;
    EXPECT_EQ(doc->makeZR3NativeFormatForDensity(), 0);
    EXPECT_EQ(script.reads, 1);
    EXPECT_EQ(doc->GetMaxDensity(), 0);
}

// Asking for samples starts the measurement when there are no figures yet. The step of 5000
// microseconds appears as 5 ms in the first image and as 0 in the second.
TEST_F(FiguresTest, StreamPcmSamplesAreMeasuredOnceOnDemand)
{
    ASSERT_EQ(doc->SetTimebaseMicros(5000), 1);
    TwoChannelSong();
    doc->SetChannelMute(1, 1);
    script.stmPeakRate = 6000;
    script.stmPeakTime = 120;
    script.stmSamples = {{0, 6000, 0}};

    CStmSizeSampleList samples;
    EXPECT_EQ(doc->CopyStmSizeSamples(samples), 1);
    ASSERT_EQ(samples.GetCount(), 1);
    EXPECT_EQ(doc->GetStmPeakRate(), 6000);
    EXPECT_EQ(doc->GetStmPeakTime(), 120);
    // The played image first, then the whole song at the sequencer's step.
    ASSERT_EQ(script.writes.size(), 2u);
    // Two items: the note on channel 0 and the end event. The second image holds three, since
    // muting does not apply to it.
    EXPECT_EQ(script.writes[0].items.size(), 2u);
    EXPECT_EQ(script.writes[0].timebaseMs, 5u);
    EXPECT_EQ(script.writes[0].outputMode, 0);
    EXPECT_EQ(script.writes[1].items.size(), 3u);
    EXPECT_EQ(script.writes[1].timebaseMs, 0u);
    EXPECT_EQ(services.frame.controlBarUpdates, 1);
    // Only a lower bound, so the test does not depend on how many times the view is told during
    // one measurement.
    EXPECT_GE(stmView.rebuilds, 1);

    // Figures in hand: no new image, and a filled list is refused.
    CStmSizeSampleList again;
    EXPECT_EQ(doc->CopyStmSizeSamples(again), 1);
    EXPECT_EQ(script.writes.size(), 2u);
    EXPECT_EQ(doc->CopyStmSizeSamples(again), 0);
    EXPECT_EQ(again.GetCount(), 1);
}

// The failure shows in the peak rate of -1, not in the return value. The second image is not
// tried, and the control bar is left alone.
TEST_F(FiguresTest, StreamPcmFiguresStayUnmeasuredWhenTheImageFails)
{
    TwoChannelSong();
    script.writeResult = 0;
    CStmSizeSampleList samples;
    EXPECT_EQ(doc->CopyStmSizeSamples(samples), 1);
    EXPECT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(doc->GetStmPeakRate(), -1);
    EXPECT_EQ(services.frame.controlBarUpdates, 0);
}

TEST_F(FiguresTest, TimeSignaturesAreCopied)
{
    Add(doc->EditMidiList(), 0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    Add(doc->EditMidiList(), 0, {0x90, 0x3C, 0x64}, 480);
    Add(doc->EditMidiList(), 960, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    CMidiEventList out;
    EXPECT_EQ(doc->CopyTimeSignatures(out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.back()->m_tick, 960u);
    // Byte 3 follows FF, 58 and the length 04, so it is the numerator: 3 for the change at tick
    // 960.
    EXPECT_EQ(out.back()->GetByte(3), 3);
    // The list holds new events, not pointers into the song, so the two lists can be released
    // separately.
    EXPECT_NE(out.front(), doc->GetMidiList().front());
    // A list that already holds events is refused and left as it was, like the sample lists above.
    EXPECT_EQ(doc->CopyTimeSignatures(out), 0);
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(FiguresTest, ImageSetupCarriesOnlyTheVoicesChannelsPlay)
{
    TwoChannelSong();
    CVoiceAssignMap& map = doc->GetVoiceAssignMap();
    for (int entry : {1, 2}) {
        map.SetBankMSB(entry, 124);
        map.SetBankLSB(entry, 0);
        map.SetProgram(entry, static_cast<uint8_t>(entry));
    }
    // Both entries have an address in the map, but after this call only entry 1 is in use. The
    // image gets the map's own voice item for it, and null for entry 2.
    doc->SetChannelUse(0, 1);
    EXPECT_EQ(doc->makeZR3NativeFormatForDensity(), 1);
    ASSERT_EQ(script.writes.size(), 1u);
    const auto& voices = script.writes[0].voices;
    EXPECT_EQ(voices[1], map.GetVoiceItem(1));
    EXPECT_EQ(voices[2], nullptr);
}
