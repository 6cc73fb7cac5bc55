/*
 * Covers the document's general state: the defaults for each chip mode, the modified flags,
 * timebase limits, path name, and what a reset or a failed open leaves behind. Constructing a
 * document already resets it, so some tests need no more than a constructor call. Chip mode and
 * profile values must be in the fake services before that, since the constructor reads them.
 */
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// The services are a fixture member, so they exist before a document made in a test body and
// outlive it.
struct DocTest : ::testing::Test {
    ScopedFakeServices services;
};

std::string TempFile(const char* name, const std::string& contents)
{
    std::string path = ::testing::TempDir() + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace

TEST_F(DocTest, NewDocumentHasTheDefaultsOfEveryChipMode)
{
    struct Case { ChipMode mode; int voiceSlots, usable, setupVoices, loadMask; };
    // The load mask has one bit per usable channel: 4 channels give 0x000F, 16 give 0xFFFF.
    const Case cases[] = {{chip::kZr1, 16, 4, 8, 0x000F}, {chip::kZr2, 16, 16, 16, 0xFFFF}, {chip::kZr3, 128, 16, 16, 0xFFFF}, {chip::kZr5, 128, 16, 16, 0xFFFF}};
    for (const auto& c : cases) {
        services.app.zrMode = c.mode;
        CZR1Doc doc;
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(doc.IsModified(3), 2); // not unsaved, device image stale
        EXPECT_EQ(doc.GetTempo(), 200);
        EXPECT_EQ(doc.GetDivision(), 480);
        EXPECT_EQ(doc.GetTimebaseMs(), 0);
        EXPECT_EQ(doc.GetTimebaseMicros(), 0);
        EXPECT_EQ(doc.GetChannelCount(), 16);
        EXPECT_EQ(doc.GetVoiceSlotCount(), c.voiceSlots);
        EXPECT_EQ(doc.GetBasicWaveSlotCount(), 32);
        EXPECT_EQ(doc.GetUsableChannelCount(), c.usable);
        EXPECT_EQ(doc.GetSetupVoiceCount(), c.setupVoices);
        EXPECT_EQ(doc.GetLoadChannelMask(), c.loadMask);
        EXPECT_EQ(doc.GetMarkerQ00Tick(), -1);
        EXPECT_EQ(doc.GetMarkerQ0FTick(), -1);
        // A fresh document counts as loading until SetLoading(0) is called, and ValidateMidiList
        // removes nothing during that time.
        EXPECT_EQ(doc.IsLoading(), 1);
        EXPECT_EQ(doc.IsImageReady(), 1);
        EXPECT_EQ(doc.GetGvChannel(), -1);
        EXPECT_EQ(doc.GetPartVoicesFlag(), 1);
        EXPECT_EQ(doc.GetZR1LoadTempoOption(), 2);
        EXPECT_EQ(doc.GetLoadKind(), 0);
        EXPECT_TRUE(doc.GetPathName().empty());
    }
}

TEST_F(DocTest, SetModifiedKinds)
{
    CZR1Doc doc;
    struct Step { int kind; int flags; };
    // The flags carry over from step to step, so the order matters. Starting from 2, kind 0 sets
    // bits 1 and 2, kind 3 clears bit 1, kind 4 clears bit 2, kind 2 sets bit 2 and kind 8 sets
    // bit 8. For example, 1 becomes 9 after kind 8, and then 8 after kind 3.
    const Step steps[] = {{0, 3}, {3, 2}, {4, 0}, {2, 2}, {0, 3}, {4, 1}, {8, 9}, {3, 8}};
    for (const auto& s : steps) {
        doc.SetModified(s.kind);
        EXPECT_EQ(doc.IsModified(0xFF), s.flags) << "after kind " << s.kind;
    }
    doc.ClearModified();
    EXPECT_EQ(doc.IsModified(0xFF), 0);
    EXPECT_EQ(doc.SetTempo(120), 1);
    EXPECT_EQ(doc.IsModified(1), 1);
}

TEST_F(DocTest, TimebaseMicrosRefusesZeroAndValuesAbove24Bits)
{
    CZR1Doc doc;
    EXPECT_EQ(doc.SetTimebaseMicros(1000), 1);
    EXPECT_EQ(doc.SetTimebaseMicros(0), 0);
    // This is one above the largest accepted value, 0xFFFFFF. A refused value leaves the earlier
    // 1000 in place.
    EXPECT_EQ(doc.SetTimebaseMicros(0x1000000), 0);
    EXPECT_EQ(doc.SetTimebaseMicros(-5), 0);
    EXPECT_EQ(doc.GetTimebaseMicros(), 1000);
    EXPECT_EQ(doc.SetTimebaseMicros(0xFFFFFF), 1);
}

TEST_F(DocTest, UnknownChipModeLeavesTheCounts)
{
    services.app.zrMode = chip::kZr1;
    CZR1Doc doc;
    // The call returns 1 for an unknown mode too, but the counts stay those of kZr1, 16 and 4.
    EXPECT_EQ(doc.SetChipMode(chip::FromNumber(4)), 1);
    EXPECT_EQ(doc.GetVoiceSlotCount(), 16);
    EXPECT_EQ(doc.GetUsableChannelCount(), 4);
    EXPECT_EQ(doc.SetChipMode(chip::kZr5), 1);
    EXPECT_EQ(doc.GetVoiceSlotCount(), 128);
    EXPECT_EQ(doc.GetUsableChannelCount(), 16);
}

TEST_F(DocTest, OpeningAnEmptyOrUnknownFileFailsAndLeavesAResetDocument)
{
    CZR1Doc doc;
    const uint8_t note[] = {0x90, 60, 100};
    doc.EditMidiList().push_back(new CMidiEvent(0, 10, 3, note));
    doc.SetModified(0);
    // A failed open does not bring the old song back: the note is gone, the unsaved bit is cleared
    // and the path stays empty.
    EXPECT_EQ(doc.OnOpenDocument(TempFile("empty.mid", "")), 0);
    EXPECT_TRUE(doc.GetMidiList().empty());
    EXPECT_EQ(doc.IsModified(3), 2);
    EXPECT_TRUE(doc.GetPathName().empty());

    // The list gets a new note so that the second failure has something to empty. That file is
    // refused although it begins with the tag of a standard MIDI file.
    doc.EditMidiList().push_back(new CMidiEvent(0, 10, 3, note));
    EXPECT_EQ(doc.OnOpenDocument(TempFile("song.xyz", "MThd")), 0);
    EXPECT_TRUE(doc.GetMidiList().empty());
    EXPECT_EQ(doc.OnOpenDocument(::testing::TempDir() + "does-not-exist.mid"), 0);
}

TEST_F(DocTest, ResetEmptiesEveryListAndRefreshesTheSectionCombo)
{
    CZR1Doc doc;
    // Read after construction, so that the count below covers the DeleteContents call alone.
    const int before = services.frame.sectionComboRefreshes;
    const uint8_t note[] = {0x90, 60, 100};
    doc.EditMidiList().push_back(new CMidiEvent(0, 10, 3, note));
    doc.EditMidiListPCM().push_back(new CMidiEvent(0, 10, 3, note));
    doc.GetLoadList().push_back(new CMidiEvent(0, 10, 3, note));
    doc.GetObjectList().AddItem(new CListObject);
    doc.SetLoading(0);
    doc.SetLoadKind(5);
    doc.DeleteContents();
    EXPECT_TRUE(doc.GetMidiList().empty());
    EXPECT_TRUE(doc.GetMidiListPCM().empty());
    EXPECT_TRUE(doc.GetLoadList().empty());
    EXPECT_EQ(doc.GetObjectList().GetCount(), 0);
    EXPECT_EQ(doc.IsLoading(), 1);
    EXPECT_EQ(doc.GetLoadKind(), 0);
    EXPECT_EQ(services.frame.sectionComboRefreshes, before + 1);
}

TEST_F(DocTest, ResetClearsGvTypeOnlyUnderGvsg)
{
    services.app.profile["Setting/GVType"] = 1;
    { CZR1Doc doc; }
    EXPECT_EQ(services.app.profile["Setting/GVType"], 1);
    services.app.profile["Setting/GVSG"] = 1;
    { CZR1Doc doc; }
    EXPECT_EQ(services.app.profile["Setting/GVType"], 0);
}

TEST_F(DocTest, StartOffsetAppliesOnlyInPlayState1)
{
    CZR1Doc doc;
    services.frame.playState = 0;
    EXPECT_EQ(doc.GetStartOffsetMs(), 0);
}

TEST_F(DocTest, PathNameIsResolved)
{
    CZR1Doc doc;
    EXPECT_EQ(doc.SetPathName("untitled"), 1);
    // A relative name is turned into an absolute path. An empty name is refused and the previous
    // path is kept.
    EXPECT_EQ(doc.GetPathName().front(), '/');
    const std::string kept = doc.GetPathName();
    EXPECT_EQ(doc.SetPathName(""), 0);
    EXPECT_EQ(doc.GetPathName(), kept);
}
